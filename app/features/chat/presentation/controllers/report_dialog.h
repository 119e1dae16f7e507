#pragma once
// Reporting a member or a file account: the report form (a required reason and optional
// pictures, sent through ReportService) and reportDialog, which fills it with the reported
// member's ids and thanks the user once it is sent.

#include "core/services/report_service.h"
#include "features/chat/presentation/controllers/room_dialog_controller.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QPromise>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <functional>
#include <optional>

// The limits of a report: its reason and its pictures.
namespace report_limits {
inline constexpr int kMaxReasonLength = 4000;
inline constexpr int kMaxPictures = 5;
inline constexpr qint64 kMaxPictureBytes = 5 * 1024 * 1024;
// Lower-case name endings of the pictures a report takes.
QStringList pictureSuffixes();

// What a pick adds to a report that already holds `held` pictures: all the chosen files, or none
// and the error to show. Files are read only when every check that needs no bytes has passed.
struct PictureCheck {
    QList<PickedFile> files;
    QString error;
};
PictureCheck checkPictures(qsizetype held, const QList<QUrl>& chosen);
} // namespace report_limits

class ReportFormController : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showReportDialog()")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString reason READ reason WRITE setReason NOTIFY reasonChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY stateChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QStringList pictureNames READ pictureNames NOTIFY picturesChanged)
    Q_PROPERTY(QVariantList pictures READ pictures NOTIFY picturesChanged)
    Q_PROPERTY(bool picking READ picking WRITE setPicking NOTIFY stateChanged)
    Q_PROPERTY(bool canAddPictures READ canAddPictures NOTIFY stateChanged)
    Q_PROPERTY(int maxReasonLength READ maxReasonLength CONSTANT)
public:
    static inline const QString kDialogName = QStringLiteral("reportForm");

    // Sends the fields, pictures and token; replaceable for tests.
    using Sender = std::function<QFuture<VoidResult>(const QVariantMap& fields, const QList<PickedFile>& files,
                                                     const QString& token)>;

    ReportFormController(QVariantMap data, QString token, QString title, Sender sender = {}, QObject* parent = nullptr);
    ~ReportFormController() override;

    QString title() const { return m_title; }
    QString reason() const { return m_reason; }
    void setReason(const QString& reason);
    bool canSend() const { return !m_sending && !m_picking && !m_reason.trimmed().isEmpty(); }
    bool picking() const { return m_picking; }
    // Set by the view while its file dialog is open.
    void setPicking(bool picking);
    bool canAddPictures() const { return !m_sending && !m_picking && m_pictures.size() < report_limits::kMaxPictures; }
    int maxReasonLength() const { return report_limits::kMaxReasonLength; }
    // Each picture as {name, source}: source is a data address of its bytes for the thumbnail.
    QVariantList pictures() const;
    bool sending() const { return m_sending; }
    QString error() const { return m_error; }
    QStringList pictureNames() const;

    // Pictures the user picked (local files): all of them are added, or none and the error shows.
    // Ends the pick.
    Q_INVOKABLE void addPictures(const QList<QUrl>& files);
    Q_INVOKABLE void removePicture(int index);
    // Sends the report with "message" (the trimmed reason) added; closes with true once sent, or
    // shows the failure and stays open.
    Q_INVOKABLE void send();
    Q_INVOKABLE void cancel() { close(); }

    // true once sent; false when closed any other way.
    QFuture<bool> result() { return m_result.future(); }

signals:
    void reasonChanged();
    void stateChanged();
    void picturesChanged();

private:
    void finish(bool sent);

    QVariantMap m_data;
    QString m_token;
    QString m_title;
    Sender m_sender;
    QString m_reason;
    bool m_sending = false;
    QString m_error;
    bool m_picking = false;
    QList<PickedFile> m_pictures;
    QPromise<bool> m_result;
    bool m_finished = false;
};

// Opens the report form as a dialog that tapping outside does not close.
QFuture<bool> showReportDialog(const QVariantMap& data, const QString& token, const QString& title,
                               ReportFormController::Sender sender = {});

// What reportDialog opens the form with; replaceable for tests.
using ReportFormOpener = std::function<QFuture<bool>(const QVariantMap& data, const QString& token, const QString& title)>;

// The report of the member (userId: the member's user id; memberId: the member's file id). The
// title names the reported member: userName, else displayName, which callers give as the
// reported member's or file account's shown name. The data is {"room_id", "user_id",
// "member_id", "type": 1 without userId, 2 with it}. Shows "تم إرسال البلاغ بنجاح" once sent;
// completes with whether it was sent.
QFuture<bool> reportDialog(const QString& roomId, const QString& displayName, const QString& token,
                           const std::optional<QString>& memberId = std::nullopt,
                           const std::optional<QString>& userName = std::nullopt,
                           const std::optional<QString>& userId = std::nullopt, ReportFormOpener opener = {});
