#pragma once
// One picture of a member's profile shown with its date and comment thread. Made by the profile
// page's controller, so it belongs to the page that opened it. Owners save, replace and delete
// their album pictures and delete comments; other members report the picture and add comments.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class ProfileApi;
class UserProFileController;

struct ProfileImagePreviewInput {
    QString memberId;                 // the profile owner's member id
    QString roomId;
    QString token;
    QString mainImagePath;            // the profile's "img"
    std::optional<QString> image;     // the album picture's path; none for the main picture
    std::optional<QString> imageID;
    QString date;                     // ISO 8601
    int commentsCount = 0;
    bool isOwner = false;
};

class ProfileImagePreview : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the profile page")
    Q_PROPERTY(bool isOwner READ isOwner CONSTANT)
    Q_PROPERTY(bool isMainImage READ isMainImage CONSTANT)
    Q_PROPERTY(bool ownAlbumPicture READ ownAlbumPicture CONSTANT)
    Q_PROPERTY(QString imageUrl READ imageUrl CONSTANT)
    Q_PROPERTY(QString dateText READ dateText CONSTANT)
    Q_PROPERTY(int commentsCount READ commentsCount NOTIFY changed)
    Q_PROPERTY(QString commentsLabel READ commentsLabel NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY changed)
    Q_PROPERTY(QVariantList comments READ comments NOTIFY changed)
public:
    static inline const QString kNoComments = QStringLiteral("لا يوجد تعليقات بعد");
    static inline const QString kCommentSent = QStringLiteral("تم ارسال التعليق");
    static inline const QString kCommentFailed = QStringLiteral("تعذر إرسال التعليق");
    static inline const QString kCommentsFailed = QStringLiteral("تعذر تحميل التعليقات");
    static inline const QString kDeleteFailed = QStringLiteral("تعذر حذف التعليق");
    static inline const QString kSaved = QStringLiteral("تم حفظ الصورة بالهاتف");
    static inline const QString kSaveFailed = QStringLiteral("تعذر حفظ الصورة");
    static inline const QString kReportTitle = QStringLiteral("إبلاغ عن الصورة");
    static inline const QString kReported = QStringLiteral("تم إرسال البلاغ بنجاح");

    ProfileImagePreview(ProfileImagePreviewInput input, UserProFileController* owner, int timeoutMs = 0);
    ~ProfileImagePreview() override;

    bool isOwner() const { return m_in.isOwner; }
    bool isMainImage() const { return !m_in.image.has_value(); }
    bool ownAlbumPicture() const { return m_in.isOwner && !isMainImage(); }
    QString imageUrl() const;
    QString dateText() const;
    int commentsCount() const { return m_count; }
    QString commentsLabel() const { return QString::number(m_count) + QStringLiteral(" تعليق"); }
    bool isLoading() const { return m_isLoading; }
    bool sending() const { return m_sending; }
    bool dialogOpen() const { return m_dialogOpen; }
    QVariantList comments() const { return m_comments; }

    // The folder saved pictures go to (the user's documents folder unless a test sets one).
    void setSaveFolder(const QString& folder) { m_saveFolder = folder; }

    // The comments button: loads the list, then opens the thread; nothing while busy.
    Q_INVOKABLE void openComments();
    Q_INVOKABLE void closeComments();
    // Sends a comment; true when it was sent (the view then clears its field).
    Q_INVOKABLE void sendComment(const QString& text);
    Q_INVOKABLE void deleteComment(const QString& commentId);
    Q_INVOKABLE void report();
    Q_INVOKABLE void save();
    Q_INVOKABLE void replace();
    Q_INVOKABLE void deletePicture();
    Q_INVOKABLE void back();

    // Whether a typed comment is sent: anything but spaces (U+0020) counts.
    static bool isSendable(const QString& text);

signals:
    void changed();
    // A comment went out: the view clears its field.
    void commentSent();

private:
    void loadComments(std::function<void(bool)> then);
    void setLoading(bool v);

    ProfileImagePreviewInput m_in;
    QPointer<UserProFileController> m_owner;
    ProfileApi* m_api;
    QString m_saveFolder;
    int m_count = 0;
    bool m_isLoading = false;
    bool m_sending = false;
    bool m_dialogOpen = false;
    QVariantList m_comments;
};
