/*
 * Checks the password change form, sends it as one PUT request and turns the answer into a message
 * for the user. Control runs from save to the continuation of the request, which splits into no
 * answer, success and refusal. Each of these emits finished, but a form rejected by the local
 * checks does not, so a caller must not wait for the signal after that.
 */
#include "change_pass_state.h"

#include "core/constants/api_url.h"
#include "core/constants/constants.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"

#include "http_client.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace {

QString currentLocale()
{
    const Localization* loc = Localization::current();
    return loc ? loc->locale() : Localization::fallbackLocale();
}

QString translatedText(const QString& key)
{
    const Localization* loc = Localization::current();
    return loc ? loc->translate(key) : key;
}

} // namespace

ChangePassState::ChangePassState(QObject* parent) : QObject(parent), m_client(new HttpClient(this)) {}

QString ChangePassState::refusalText(const QByteArray& body, const QString& locale)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // A JSON array or plain text is not an object, so the body itself becomes the message.
    if (!doc.isObject())
        return QString::fromUtf8(body).trimmed();
    const QString key = locale == QLatin1String("ar") ? QStringLiteral("msg_ar") : QStringLiteral("msg_en");
    const QJsonValue value = doc.object().value(key);
    // A number such as 5 becomes "5"; a missing key gives an empty text.
    return value.isString() ? value.toString() : value.toVariant().toString();
}

void ChangePassState::save(const QString& roomId, const QString& oldPassword, const QString& newPassword,
                           const QString& confirmation, const QString& code)
{
    const bool complete = !oldPassword.isEmpty() && !newPassword.isEmpty() && !confirmation.isEmpty() && !code.isEmpty();
    if (!complete || confirmation != newPassword) {
        // The mismatch message wins when both problems exist. Four empty fields count as matching,
        // so they get the message about filling every field.
        Constants::makeToast(confirmation == newPassword ? QStringLiteral("يجب ملئ كل الخانات ")
                                                         : QStringLiteral("كلمة السر الجديدة غير متوافقة مع التاكيد"));
        return;
    }
    // Through the URL-join helper: the REST base carries no trailing "/".
    HttpRequest request = HttpRequest::put(ApiUrl::endpoint(QString::fromLatin1(kPath)));
    request.json(QJsonDocument(QJsonObject{
        {QStringLiteral("room_id"), roomId},
        {QStringLiteral("code"), code},
        {QStringLiteral("old_password"), oldPassword},
        {QStringLiteral("new_password"), newPassword},
    }));
    // With this as context, the continuation is dropped if the form is destroyed before the answer
    // comes.
    m_client->send(std::move(request)).then(this, [this](const HttpResponse& response) {
        // Status 0 is handled as a failure with no server text to show, unlike the refusals below.
        if (response.status == 0) {
            Constants::showCustomToast(QStringLiteral("خطا اثناء التحديث"), false);
            emit finished(false);
            return;
        }
        if (response.status == 200) {
            Constants::showCustomToast(QStringLiteral("تم التغيير: ") + QString::fromUtf8(response.body));
            emit finished(true);
            emit closeRequested();
            return;
        }
        NavigationService::instance().showAlert(QString(), refusalText(response.body, currentLocale()),
                                                translatedText(QStringLiteral("Agree")));
        emit finished(false);
    });
}
