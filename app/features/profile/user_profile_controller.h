#pragma once
// The state behind one member profile page: the profile answer, the like, the remaining-time
// countdown, the content tab, the album (add, replace, delete) and the report. Each page makes its
// own controller, so two pages never show each other's member; the picture preview a page opens
// belongs to that page's controller.

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

class ProfileApi;
class ProfileImagePreview;
class QObject;

class UserProFileController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Inputs, set by the page before start(). The user record gives the member id, user id, name
    // and album right; a panel or pushed page finds the viewer's token and isMe from the session.
    Q_PROPERTY(QVariantMap user READ user WRITE setUser NOTIFY inputsChanged)
    Q_PROPERTY(bool meeting READ meeting WRITE setMeeting NOTIFY inputsChanged)
    Q_PROPERTY(QString memberId READ memberId WRITE setMemberId NOTIFY inputsChanged)
    Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY inputsChanged)
    Q_PROPERTY(QString userName READ userName WRITE setUserName NOTIFY inputsChanged)
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY inputsChanged)
    Q_PROPERTY(QString roomId READ roomId WRITE setRoomId NOTIFY inputsChanged)
    Q_PROPERTY(bool isMe READ isMe WRITE setIsMe NOTIFY inputsChanged)
    Q_PROPERTY(bool canAlbum READ canAlbum WRITE setCanAlbum NOTIFY inputsChanged)
    Q_PROPERTY(QColor color1 READ color1 WRITE setColor1 NOTIFY inputsChanged)
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor NOTIFY inputsChanged)
    // "panel" (a room window's side panel), "page" (a pushed page) or "window" (a second window).
    Q_PROPERTY(QString form READ form WRITE setForm NOTIFY inputsChanged)

    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
    Q_PROPERTY(QVariantMap info READ info NOTIFY changed)
    Q_PROPERTY(QVariant data READ dataValue NOTIFY changed)
    Q_PROPERTY(QVariantList photos READ photos NOTIFY changed)
    Q_PROPERTY(bool isLiked READ isLiked NOTIFY changed)
    Q_PROPERTY(bool liking READ liking NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString countdownText READ countdownText NOTIFY countdownTextChanged)
    Q_PROPERTY(int profileContentTab READ profileContentTab NOTIFY changed)
    Q_PROPERTY(bool canAddPhoto READ canAddPhoto NOTIFY changed)
    Q_PROPERTY(QString pictureUrl READ pictureUrl NOTIFY changed)
    Q_PROPERTY(QColor bgColor READ bgColor NOTIFY changed)
    Q_PROPERTY(QColor imgColor READ imgColor NOTIFY changed)
    Q_PROPERTY(QColor nameColor READ nameColor NOTIFY changed)
    Q_PROPERTY(int likeLevel READ likeLevel NOTIFY changed)
    Q_PROPERTY(QString flagUrl READ flagUrl NOTIFY changed)
    // The member record's shield image ("user_shield"), a web address used as it is; empty for
    // none or for anything but http(s).
    Q_PROPERTY(QString shieldUrl READ shieldUrl NOTIFY inputsChanged)
    Q_PROPERTY(ProfileImagePreview* preview READ preview NOTIFY previewChanged)

public:
    using Clock = std::function<QDateTime()>;
    // The picture chooser: answers once with a local path, "" when cancelled.
    using Picker = std::function<void(std::function<void(const QString&)> done)>;

    static constexpr int kAlbumLimit = 24;
    static inline const QString kLimitText =
        QStringLiteral("لقد وصلت إلى الحد الأقصى لعدد الصور. احذف صورة لتتمكن من إضافة صورة جديدة.");
    static inline const QString kTimeOverText = QStringLiteral("انتهى الوقت");
    static inline const QString kLoadFailedText = QStringLiteral("تعذر تحميل الملف الشخصي");
    static inline const QString kConnectionText = QStringLiteral("حدث خطأ في الاتصال");
    static inline const QString kAlreadyLikedText = QStringLiteral("لقد أعجبت بهذا الملف مسبقاً");
    static inline const QString kUploadFailedText = QStringLiteral("تعذر رفع الصورة");
    static inline const QString kDeleteFailedText = QStringLiteral("تعذر حذف الصورة");

    explicit UserProFileController(QObject* parent = nullptr);
    ~UserProFileController() override;

    QVariantMap user() const { return m_user; }
    void setUser(const QVariantMap& v);
    bool meeting() const { return m_meeting; }
    void setMeeting(bool v);
    QString memberId() const { return m_memberId; }
    void setMemberId(const QString& v);
    QString userId() const { return m_userId; }
    void setUserId(const QString& v);
    QString userName() const { return m_userName; }
    void setUserName(const QString& v);
    QString token() const { return m_token; }
    void setToken(const QString& v);
    QString roomId() const { return m_roomId; }
    void setRoomId(const QString& v);
    bool isMe() const { return m_isMe; }
    void setIsMe(bool v);
    bool canAlbum() const { return m_canAlbum; }
    void setCanAlbum(bool v);
    QColor color1() const { return m_color1; }
    void setColor1(const QColor& v);
    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor& v);
    QString form() const { return m_form; }
    void setForm(const QString& v);

    bool isLoading() const { return m_isLoading; }
    bool loadFailed() const { return m_loadFailed; }
    QString loadError() const { return m_loadError; }
    bool hasData() const { return m_info.value(QStringLiteral("data")).isObject(); }
    QVariantMap info() const { return m_info.toVariantMap(); }
    QVariantMap data() const;
    QVariant dataValue() const { return data(); }
    QVariantList photos() const;
    bool isLiked() const { return m_isLiked; }
    bool liking() const { return m_liking; }
    bool busy() const { return m_busy; }
    QString countdownText() const { return m_countdownText; }
    int profileContentTab() const { return m_profileContentTab; }
    bool canAddPhoto() const;
    QString pictureUrl() const;
    QColor bgColor() const;
    QColor imgColor() const;
    QColor nameColor() const;
    int likeLevel() const;
    QString flagUrl() const;
    QString shieldUrl() const;
    ProfileImagePreview* preview() const { return m_preview; }

    // Tests: a fixed clock, a picker and the request time limit.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setPicker(Picker picker) { m_picker = std::move(picker); }
    void setTimeoutMs(int ms);

    // Starts the first load (once the inputs are set).
    Q_INVOKABLE void start();
    // Loads the profile and restarts the countdown; a failed load leaves a message and a retry.
    Q_INVOKABLE void getInfo();
    // The countdown text of a remaining time.
    static QString formatDuration(std::chrono::milliseconds remaining);
    // One countdown step (the timer calls it every second).
    Q_INVOKABLE void tick();

    int profileImagesCount() const;
    bool hasReachedProfileImagesLimit(const std::optional<QString>& photoId) const;
    void showProfileImagesLimitMessage() const;

    // Adds (id "") or replaces an album picture: limit, picker, preview, upload.
    Q_INVOKABLE void getImg(const QString& id = QString(), bool itsMe = false);
    // The upload of a prepared file; the loading view closes however it ends.
    Q_INVOKABLE void upload(const QString& file, const QString& id, bool itsMe);
    // Deletes one album picture behind the loading view.
    Q_INVOKABLE void deleteImg(const QString& id);
    Q_INVOKABLE void setProfileContentTab(int tab);
    Q_INVOKABLE void reportDialog();

    // The page's actions.
    Q_INVOKABLE void like();
    Q_INVOKABLE void block();
    Q_INVOKABLE void back();
    // One's own profile shown as a room panel: hands the loaded profile to the profile editor and
    // shows the editor in place of this panel.
    Q_INVOKABLE void openEditor();
    // Opens the preview of the main picture (index -1) or of an album picture.
    Q_INVOKABLE void openPreview(int photoIndex);
    Q_INVOKABLE void closePreview();

    // The page's compact counter: 1500 "1.5k", 2500000 "2.5M"; a text is read as a number, else 0.
    Q_INVOKABLE static QString formatCompactNumber(const QVariant& value);

signals:
    void inputsChanged();
    void changed();
    void countdownTextChanged();
    void previewChanged();
    // A blocked member: the page leaves (the panel closes, a pushed page pops).
    void blocked();
    // The page asks to be left (pushed page and second window; a panel clears its flag itself).
    void leaveRequested();

private:
    void setLoading(bool loading);
    void setBusy(bool busy);
    void openLoadingView();
    void closeLoadingView();
    void restartCountdown(qint64 timeToEndMs);
    QJsonObject dataObject() const { return m_info.value(QStringLiteral("data")).toObject(); }
    void alert(const QString& text) const;
    ProfileApi& api();

    QString m_memberId, m_userId, m_userName, m_token, m_roomId, m_form = QStringLiteral("panel");
    QVariantMap m_user;
    bool m_meeting = false;
    bool m_isMe = false;
    bool m_canAlbum = false;
    QColor m_color1 = Qt::black;
    QColor m_fontColor = Qt::white;

    bool m_started = false;
    bool m_isLoading = false;
    bool m_loadFailed = false;
    QString m_loadError;
    QJsonObject m_info;
    bool m_isLiked = false;
    bool m_liking = false;
    bool m_busy = false;
    int m_profileContentTab = 0;
    QString m_countdownText;
    QDateTime m_endTime;
    QTimer m_countdownTimer;
    quint64 m_loadGeneration = 0;
    int m_timeoutMs = 0;

    Clock m_clock;
    Picker m_picker;
    ProfileApi* m_api = nullptr;
    QPointer<QObject> m_loadingView;
    QPointer<ProfileImagePreview> m_preview;
};
