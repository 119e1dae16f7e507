/*
 * Shows a member a picture someone sent and reports whether it was accepted. getImgDialog()
 * unpacks the notice and opens the dialog, and decide() sends the answer through picture_decision,
 * which builds the address, adds the session headers and judges the reply. The busy flag allows
 * one decision at a time: success closes the dialog, while failure clears the flag and shows a
 * toast so the member can try again.
 */
#include "features/chat/presentation/controllers/get_img_dialog.h"

#include "core/constants/api_url.h"
#include "core/constants/constants.h"
#include "core/functions/json_read.h"
#include "core/navigation/navigation_service.h"
#include "core/widgets/dialog_registry.h"

#include "http_client.h"

#include <QtCore/QPointer>

QUrl picture_decision::url(const QString& memberId, const QString& pictureId, bool accept)
{
    // For member "m1" accepting picture "p1" the parts are m1, action-img, p1 and 1; a refusal
    // ends in 0.
    return ApiUrl::endpoint(QStringLiteral("/member"), {memberId, QStringLiteral("action-img"), pictureId,
                                                        accept ? QStringLiteral("1") : QStringLiteral("0")});
}

bool picture_decision::succeeded(int status, const QByteArray& body)
{
    // Other success codes such as 204 count as failure too.
    if (status != 200)
        return false;
    const QJsonValue ok = json::parseObject(body).value(QStringLiteral("ok"));
    // A reply without "ok", or with a null one, is taken as success. When present it must be the
    // boolean true: false, 1 and "true" all fail.
    return json::isNullish(ok) || ok == QJsonValue(true);
}

QFuture<bool> picture_decision::send(HttpClient& client, const PictureDecisionTarget& target, bool accept)
{
    // A GET, as the backend takes it.
    HttpRequest request = HttpRequest::get(url(target.memberId, target.pictureId, accept));
    request.header("Content-Type", "application/json");
    request.header("token", target.token.toUtf8());
    request.header("room_id", target.roomId.toUtf8());
    // Captures nothing, so this step doesn't depend on the dialog that asked.
    return client.send(std::move(request)).then([](const HttpResponse& response) {
        return succeeded(response.status, response.body);
    });
}

GetImgDialogController::GetImgDialogController(PictureDecisionTarget target, QString senderName, QString picturePath,
                                               QColor buttonColor, QColor buttonTextColor, QObject* parent)
    : RoomDialogController(parent),
      m_target(std::move(target)),
      m_senderName(std::move(senderName)),
      m_picturePath(std::move(picturePath)),
      m_buttonColor(buttonColor),
      m_buttonTextColor(buttonTextColor),
      m_http(std::make_unique<HttpClient>())
{
}

GetImgDialogController::~GetImgDialogController() = default;

QString GetImgDialogController::title() const
{
    return QStringLiteral("  تم ارسال صورة من قبل ") + m_senderName + QStringLiteral("  ");
}

QUrl GetImgDialogController::pictureSource() const
{
    // The path comes from the server: only a web address or a path under the REST base.
    return QUrl(ApiUrl::remoteMediaUrl(m_picturePath));
}

void GetImgDialogController::preview()
{
    // The preview can't be opened while a decision is on its way, and repeated taps signal once.
    if (m_busy || m_previewing)
        return;
    m_previewing = true;
    emit previewingChanged();
}

void GetImgDialogController::decide(bool accept)
{
    if (m_busy)
        return;
    // Set before sending, so a second tap can't send another, perhaps opposite, decision.
    m_busy = true;
    emit busyChanged();
    // Passing the dialog as context runs the continuation in its thread and drops it if the dialog
    // is destroyed first, which is what makes capturing it valid.
    picture_decision::send(*m_http, m_target, accept).then(this, [this](bool done) {
        if (done) {
            // The busy flag stays set here, so the buttons remain blocked while the dialog closes.
            close();
            return;
        }
        m_busy = false;
        emit busyChanged();
        Constants::makeToast(arabic() ? QStringLiteral("تعذر إرسال القرار، حاول مجدداً")
                                      : QStringLiteral("The decision could not be sent, try again"),
                             false);
    });
}

GetImgDialogController* getImgDialog(const QString& roomId, const QString& token, const QString& memberId,
                                     const QJsonObject& notice, const QColor& buttonColor, const QColor& buttonTextColor)
{
    // The request sits in the notice itself or under its "data".
    const QJsonObject request = notice.contains(QStringLiteral("user")) ? notice : json::readObject(notice, QStringLiteral("data"));
    const QJsonObject picture = json::readObject(request, QStringLiteral("data"));
    const QString pictureId = json::readString(picture, QStringLiteral("_id"));
    // Without a picture id no decision could be addressed, so no dialog opens and callers must
    // expect a null result.
    if (pictureId.isEmpty())
        return nullptr;
    auto* dialog = new GetImgDialogController({roomId, token, memberId, pictureId},
                                              json::readString(json::readObject(request, QStringLiteral("user")), QStringLiteral("name")),
                                              json::readString(picture, QStringLiteral("path")), buttonColor, buttonTextColor);
    dialog->showAs(GetImgDialogController::kDialogName, QStringLiteral("GetImgDialog.qml"));
    return dialog;
}
