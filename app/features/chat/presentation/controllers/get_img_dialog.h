#pragma once
// A picture another user sent to the signed-in member's profile: the small request dialog
// (preview or refuse) and the full preview (accept or refuse). The decision is one GET to
// "/member/{mID}/action-img/{id}/{1|0}" with the "token" and "room_id" headers.

#include "features/chat/presentation/controllers/room_dialog_controller.h"

#include <QtCore/QFuture>
#include <QtCore/QJsonObject>
#include <QtCore/QUrl>
#include <QtGui/QColor>

#include <functional>
#include <memory>

class HttpClient;

// Who decides on which picture, in which room.
struct PictureDecisionTarget {
    QString roomId;
    QString token;
    QString memberId;
    QString pictureId;
};

namespace picture_decision {
// The decision's address: REST base + "/member/{mID}/action-img/{id}/" + "1" or "0".
QUrl url(const QString& memberId, const QString& pictureId, bool accept);
// Done only with status 200 and, when the answer says, "ok" true.
bool succeeded(int status, const QByteArray& body);
// Sends the decision; true once the backend took it.
QFuture<bool> send(HttpClient& client, const PictureDecisionTarget& target, bool accept);
} // namespace picture_decision

class GetImgDialogController : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by getImgDialog()")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QUrl pictureSource READ pictureSource CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool previewing READ previewing NOTIFY previewingChanged)
    Q_PROPERTY(QColor buttonColor READ buttonColor CONSTANT)
    Q_PROPERTY(QColor buttonTextColor READ buttonTextColor CONSTANT)
public:
    static inline const QString kDialogName = QStringLiteral("getImg");
    static inline const QString kPreviewName = QStringLiteral("previewReceiveImage");

    GetImgDialogController(PictureDecisionTarget target, QString senderName, QString picturePath, QColor buttonColor,
                           QColor buttonTextColor, QObject* parent = nullptr);
    ~GetImgDialogController() override;

    QString title() const;
    QUrl pictureSource() const;
    bool busy() const { return m_busy; }
    bool previewing() const { return m_previewing; }
    QColor buttonColor() const { return m_buttonColor; }
    QColor buttonTextColor() const { return m_buttonTextColor; }
    PictureDecisionTarget target() const { return m_target; }

    // Swaps the request dialog for the full preview page.
    Q_INVOKABLE void preview();
    // Sends the decision; closes once it is taken, or shows a notice and becomes idle again.
    Q_INVOKABLE void decide(bool accept);

signals:
    void busyChanged();
    void previewingChanged();

private:
    PictureDecisionTarget m_target;
    QString m_senderName;
    QString m_picturePath;
    QColor m_buttonColor;
    QColor m_buttonTextColor;
    std::unique_ptr<HttpClient> m_http;
    bool m_busy = false;
    bool m_previewing = false;
};

// Opens the request dialog for a "photo-request" notice ({"data": {"user": {"name"}, "data":
// {"_id", "path"}}}); nothing when the notice names no picture.
GetImgDialogController* getImgDialog(const QString& roomId, const QString& token, const QString& memberId,
                                     const QJsonObject& notice, const QColor& buttonColor, const QColor& buttonTextColor);
