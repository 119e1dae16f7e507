#include "features/profile/profile_gift.h"

#include "core/constants/constants.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "core/widgets/dialog_registry.h"
#include "features/profile/profile_api.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>

#include <cmath>

namespace profile_gift {

QString memberId(const std::optional<RemoteUser>& user)
{
    if (!user)
        return {};
    if (user->member && !user->member->id.isEmpty())
        return user->member->id;
    return user->memberRef;
}

bool canSend(const std::optional<RemoteUser>& sender, const std::optional<RemoteUser>& receiver)
{
    if (!sender)
        return false;
    const QString from = memberId(sender);
    const QString to = memberId(receiver);
    return !from.isEmpty() && !to.isEmpty() && from != to;
}

QString responseMessage(const QJsonObject& answer, bool arabic, const QString& fallback)
{
    const QJsonValue msg = answer.value(QStringLiteral("msg"));
    if (msg.isObject()) {
        const QJsonObject m = msg.toObject();
        QJsonValue found = m.value(arabic ? QStringLiteral("ar") : QStringLiteral("en"));
        if (found.isUndefined() || found.isNull())
            found = m.value(QStringLiteral("ar"));
        if (found.isUndefined() || found.isNull())
            found = m.value(QStringLiteral("en"));
        const QString text = found.isString() ? found.toString() : found.toVariant().toString();
        if (!found.isUndefined() && !found.isNull() && !text.isEmpty())
            return text;
        return fallback;
    }
    const QJsonValue error = answer.value(QStringLiteral("error"));
    const QString errorText = error.isString() ? error.toString() : error.toVariant().toString();
    if (!error.isUndefined() && !error.isNull() && !errorText.isEmpty())
        return errorText;
    return fallback;
}

std::optional<qint64> asInt(const QJsonValue& value, std::optional<qint64> fallback)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        return std::isfinite(d) ? std::optional<qint64>(qint64(std::trunc(d))) : fallback;
    }
    if (value.isUndefined() || value.isNull())
        return fallback;
    bool ok = false;
    const qint64 parsed = (value.isString() ? value.toString() : value.toVariant().toString()).toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : fallback;
}

} // namespace profile_gift

namespace {

const QHash<QString, QPair<QString, QString>>& texts()
{
    static const QHash<QString, QPair<QString, QString>> t{
        {QStringLiteral("title"), {QStringLiteral("إرسال هدية"), QStringLiteral("Send Gift")}},
        {QStringLiteral("balance"), {QStringLiteral("رصيد حسابك الحالي من اعجابات"), QStringLiteral("Current account likes balance")}},
        {QStringLiteral("amount"), {QStringLiteral("عدد نقاط الهدية"), QStringLiteral("Gift points amount")}},
        {QStringLiteral("cancel"), {QStringLiteral("إلغاء"), QStringLiteral("Cancel")}},
        {QStringLiteral("send"), {QStringLiteral("إرسال"), QStringLiteral("Send")}},
        {QStringLiteral("invalid"), {QStringLiteral("اكتب عدد نقاط صحيح"), QStringLiteral("Enter a valid points amount")}},
        {QStringLiteral("short"), {QStringLiteral("رصيد الإعجابات غير كاف"), QStringLiteral("Your likes balance is not enough")}},
        {QStringLiteral("sent"), {QStringLiteral("تم إرسال الهدية بنجاح"), QStringLiteral("Gift sent successfully")}},
        {QStringLiteral("failed"), {QStringLiteral("تعذر إرسال الهدية"), QStringLiteral("Could not send gift")}},
    };
    return t;
}

QColor mixTowardWhite(const QColor& base, double amount)
{
    auto mix = [amount](int c) { return int(std::lround(c + (255 - c) * amount)); };
    return QColor(mix(base.red()), mix(base.green()), mix(base.blue()));
}

} // namespace

ProfileGiftController::ProfileGiftController(RemoteUser sender, RemoteUser receiver, QString roomId, QString token,
                                             bool arabic, QColor accent, QColor onAccent, QColor base, Done done,
                                             QObject* parent)
    : QObject(parent), m_sender(std::move(sender)), m_receiver(std::move(receiver)), m_roomId(std::move(roomId)),
      m_arabic(arabic), m_accent(std::move(accent)), m_onAccent(std::move(onAccent)),
      m_background(mixTowardWhite(base, 0.88)), m_done(std::move(done)), m_api(new ProfileApi(token, m_roomId, this))
{
    m_balance = m_sender.member ? m_sender.member->likes : 0;
}

ProfileGiftController::~ProfileGiftController() = default;

QString ProfileGiftController::text(const QString& key) const
{
    const auto pair = texts().value(key);
    return m_arabic ? pair.first : pair.second;
}

void ProfileGiftController::setTimeoutMs(int ms) { m_api->setTimeoutMs(ms); }

void ProfileGiftController::setAmountText(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    if (digits == m_amountText && m_errorText.isEmpty())
        return;
    m_amountText = digits;
    m_errorText.clear();
    emit changed();
}

void ProfileGiftController::submit()
{
    if (m_sending || m_finished)
        return;
    bool ok = false;
    const qint64 parsed = m_amountText.trimmed().toLongLong(&ok);
    const qint64 amount = ok ? parsed : 0;
    if (amount <= 0) {
        m_errorText = text(QStringLiteral("invalid"));
        emit changed();
        return;
    }
    if (m_balance < amount) {
        m_errorText = text(QStringLiteral("short"));
        emit changed();
        return;
    }
    m_sending = true;
    m_errorText.clear();
    emit changed();
    const QUrl url = ProfileApi::url(QStringLiteral("/public-member"),
                                     {profile_gift::memberId(m_receiver), QStringLiteral("gift")});
    QPointer<ProfileGiftController> self(this);
    m_api->postJson(url, QJsonObject{{QStringLiteral("amount"), amount}}).then(this, [self, amount](const ProfileAnswer& answer) {
        if (!self || self->m_finished)
            return;
        // Only "ok": true is a gift; the status code says nothing here.
        if (answer.body.value(QStringLiteral("ok")) != QJsonValue(true)) {
            self->m_sending = false;
            const QString fallback = self->text(QStringLiteral("failed"));
            self->m_errorText = answer.isObject ? profile_gift::responseMessage(answer.body, self->m_arabic, fallback)
                                                : (answer.error.isEmpty() ? fallback : answer.error);
            emit self->changed();
            return;
        }
        const QJsonObject data = answer.body.value(QStringLiteral("data")).toObject();
        RemoteUser sender = self->m_sender;
        RemoteUser receiver = self->m_receiver;
        if (sender.member) {
            sender.member->likes = *profile_gift::asInt(data.value(QStringLiteral("sender_likes")), self->m_balance - amount);
            sender.member->likeLevel = *profile_gift::asInt(data.value(QStringLiteral("sender_like_level")),
                                                            sender.member->likeLevel ? sender.member->likeLevel : 1);
        }
        if (receiver.member) {
            receiver.member->likes = *profile_gift::asInt(data.value(QStringLiteral("receiver_likes")), receiver.member->likes + amount);
            receiver.member->likeLevel = *profile_gift::asInt(data.value(QStringLiteral("receiver_like_level")),
                                                              receiver.member->likeLevel ? receiver.member->likeLevel : 1);
        }
        self->m_sending = false;
        self->m_finished = true;
        emit self->changed();
        emit self->closeRequested();
        Constants::makeToast(profile_gift::responseMessage(answer.body, self->m_arabic, self->text(QStringLiteral("sent"))), true);
        if (self->m_done)
            self->m_done(sender, receiver);
    });
}

void ProfileGiftController::dismiss()
{
    if (m_finished)
        return;
    m_finished = true;
    emit changed();
    emit closeRequested();
}

void ProfileGiftController::viewClosed()
{
    m_finished = true;
    deleteLater();
}

ProfileGiftController* showProfileGiftDialog(const RemoteUser& receiver, const std::optional<RemoteUser>& sender,
                                             const QString& roomId, const QString& token, const QColor& accent,
                                             const QColor& onAccent, const QColor& base,
                                             ProfileGiftController::Done onSuccess)
{
    const Localization* loc = Localization::current();
    const bool arabic = loc && loc->locale() == QLatin1String("ar");
    if (!profile_gift::canSend(sender, receiver)) {
        Constants::makeToast(arabic ? QStringLiteral("هذه الميزة متاحة للملفات المسجلة فقط")
                                    : QStringLiteral("This feature is only available for registered profiles"));
        return nullptr;
    }
    static const QString kName = QStringLiteral("profileGift");
    DialogRegistry::instance().registerDialog(kName, QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Profile/ProfileGiftDialog.qml")));
    auto* dialog = new ProfileGiftController(*sender, receiver, roomId, token, arabic, accent, onAccent, base,
                                             std::move(onSuccess));
    QObject::connect(&NavigationService::instance(), &NavigationService::dialogsClosed, dialog,
                     &ProfileGiftController::viewClosed);
    NavigationService::instance().showDialog(kName, {{QStringLiteral("dialog"), QVariant::fromValue<QObject*>(dialog)}});
    return dialog;
}
