/*
 * Sends the profile editor's requests through ProfileApi and reduces each answer to a small
 * result. The two picture calls share sendPicture, which builds the form, while the information
 * and password calls post their JSON directly. Each call returns a future, and its continuation is
 * tied to the ProfileApi object, which has to outlive the request for a result to arrive. No state
 * is kept between calls, so the order of several saves is up to the caller.
 */
#include "features/profile_editor/profile_api_service.h"

#include "core/functions/console.h"
#include "features/profile/profile_api.h"
#include "features/profile/profile_image_files.h"

#include "http_client.h"

#include <QtCore/QFile>

namespace ProfileApiService {

namespace {

QString describe(const ProfileAnswer& answer)
{
    // An answer that came but was refused is told by its status alone, so a 200 whose JSON says
    // "ok": false reads "status 200".
    if (!answer.answered())
        return answer.timedOut ? QStringLiteral("no answer in time") : answer.error;
    return QStringLiteral("status %1").arg(answer.status);
}

QFuture<Outcome> sendPicture(ProfileApi& api, const QString& endpoint, const QString& file, bool removed,
                             const QString& memberId, const QString& logPrefix)
{
    QList<HttpMultipartField> parts;
    // A chosen file wins over removed; with neither, the parts stay empty and the form is still
    // posted.
    if (!file.isEmpty()) {
        QFile source(file);
        // A file that can't be opened ends the call before anything is sent; the finished future
        // lets the caller treat it like a refused request.
        if (!source.open(QIODevice::ReadOnly)) {
            const QString error = source.errorString();
            consolePrint(logPrefix + error);
            return QtFuture::makeReadyFuture(Outcome{false, error});
        }
        // The type follows the name's ending alone, in either letter case: "A.GIF" goes out as
        // image/gif, any other name as image/jpeg.
        const bool gif = file.toLower().endsWith(QLatin1String(".gif"));
        parts.append({QStringLiteral("img"), source.readAll(), profile_images::uploadFileName(file),
                      gif ? QByteArray("image/gif") : QByteArray("image/jpeg")});
    } else if (removed) {
        parts.append({QStringLiteral("delete"), QByteArray("YES"), {}, {}});
    }
    return api.postMultipart(ProfileApi::url(QStringLiteral("/member"), {memberId, endpoint}), std::move(parts))
        .then(&api, [logPrefix](const ProfileAnswer& answer) {
            if (answer.accepted())
                return Outcome{true, {}};
            const QString error = describe(answer);
            consolePrint(logPrefix + error);
            return Outcome{false, error};
        });
}

} // namespace

QFuture<Outcome> setUserProfileInfo(ProfileApi& api, const QJsonObject& body, const QString& memberId)
{
    return api.postJson(ProfileApi::url(QStringLiteral("/member"), {memberId, QStringLiteral("update")}), body)
        .then(&api, [](const ProfileAnswer& answer) {
            // A redirect counts as success here, unlike for the pictures, where only accepted()
            // does.
            if (answer.accepted() || answer.status == 302)
                return Outcome{true, {}};
            const QString error = describe(answer);
            consolePrint(QStringLiteral("Error saving profile info: ") + error);
            return Outcome{false, error};
        });
}

QFuture<Outcome> setUserProfileIcon(ProfileApi& api, const QString& file, bool removed, const QString& memberId)
{
    return sendPicture(api, QStringLiteral("update-img"), file, removed, memberId,
                       QStringLiteral("Error saving profile icon: "));
}

QFuture<Outcome> setBackGroundUserProfileIcon(ProfileApi& api, const QString& file, bool removed,
                                              const QString& memberId)
{
    return sendPicture(api, QStringLiteral("update-background"), file, removed, memberId,
                       QStringLiteral("Error saving background image: "));
}

QFuture<PasswordAnswer> setUserProfilePass(ProfileApi& api, const QJsonObject& body, const QString& memberId)
{
    return api.postJson(ProfileApi::url(QStringLiteral("/member"), {memberId, QStringLiteral("update-password")}), body)
        .then(&api, [](const ProfileAnswer& answer) {
            if (!answer.answered()) {
                const QString error = describe(answer);
                consolePrint(QStringLiteral("Error saving password: ") + error);
                return PasswordAnswer{{}, error, false};
            }
            // A 403 brings the server's own refusal, so its body is passed on like that of a 200.
            if (answer.status == 200 || answer.status == 403)
                return PasswordAnswer{answer.body, {}, !answer.isObject};
            // Any other status, say 500, has its body replaced by fixed texts in the same shape.
            return PasswordAnswer{QJsonObject{{QStringLiteral("ok"), false},
                                              {QStringLiteral("msg_ar"), kPasswordErrorAr},
                                              {QStringLiteral("msg_en"), kPasswordErrorEn}},
                                  {},
                                  false};
        });
}

} // namespace ProfileApiService
