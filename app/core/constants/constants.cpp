/*
 * Turns server texts into colours and flags, shows toasts, forms the WhatsApp chat link and
 * derives the device key. tryConvertToColor is the one colour parser; its callers differ in the
 * default they put in place of an empty result, black or white. The toast functions differ in the
 * colour they pass to NavigationService, which takes it as text from colorText. getDeviceKey reads
 * the machine id and leaves the hashing to deviceKeyFor, which can be called with a given id.
 */
#include "core/constants/constants.h"

#include "core/date_format/date_format.h"
#include "core/functions/console.h"
#include "core/navigation/navigation_service.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QMessageAuthenticationCode>
#include <QtCore/QStringList>
#include <QtCore/QSysInfo>

#include <algorithm>

namespace {

// Keeps the raw machine id out of what the server receives and makes the key differ from any other
// program's hash of the same id.
const QByteArray kDeviceKeySalt = QByteArrayLiteral("morvex-desktop-device-key/v1");

// HexRgb leaves out the alpha byte, so 0xFF70AD1F becomes "#70ad1f".
QString colorText(QRgb rgb) { return QColor::fromRgba(rgb).name(QColor::HexRgb); }

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

std::optional<QColor> Constants::tryConvertToColor(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // A "#" text of another length falls through to the "|" form and is refused there.
    if (t.startsWith(QLatin1Char('#')) && t.size() == 7) {
        const QString hex = t.mid(1);
        // toUInt alone would also accept a sign or a "0x" prefix, so a text like "#0x12ab" has to
        // be stopped here. Six checked digits cannot overflow the uint below.
        if (!std::all_of(hex.begin(), hex.end(), isHexDigit))
            return std::nullopt;
        const uint value = hex.toUInt(nullptr, 16);
        // "#70AD1F" splits into 112, 173 and 31.
        return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
    }
    const QStringList parts = t.split(QLatin1Char('|'));
    // Parts after the third are ignored.
    if (parts.size() < 3)
        return std::nullopt;
    int channel[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const qlonglong n = parts.at(i).trimmed().toLongLong(&ok, 10);
        if (!ok)
            return std::nullopt;
        // Clamping happens in 64 bits, before the narrowing to int, so a large number cannot wrap:
        // "300|-5|16" gives 255, 0, 16.
        channel[i] = int(std::clamp<qlonglong>(n, 0, 255));
    }
    return QColor::fromRgb(channel[0], channel[1], channel[2]);
}

QColor Constants::convertToColor(const QString& text)
{
    return tryConvertToColor(text).value_or(QColor(Qt::black));
}

QColor Constants::groupsFrameColor(const std::optional<QJsonObject>& appInfo)
{
    if (!appInfo)
        return QColor(Qt::white);
    const QJsonValue v = appInfo->value(QStringLiteral("rgb_groups_frame"));
    // A missing key reads as an undefined value, which is not a string, so it ends here too.
    if (!v.isString())
        return QColor(Qt::white);
    return tryConvertToColor(v.toString()).value_or(QColor(Qt::white));
}

void Constants::showMyToast(const QString& text)
{
    NavigationService::instance().showToast(text, NavigationService::kToastDurationMs, colorText(kToastGreen));
}

void Constants::makeToast(const QString& text, bool done)
{
    NavigationService::instance().showToast(text, NavigationService::kToastDurationMs,
                                            colorText(done ? kDoneGreen : kToastGrey));
}

void Constants::showCustomToast(const QString& text, bool withImg)
{
    NavigationService::instance().showToast(text, NavigationService::kToastDurationMs,
                                            colorText(withImg ? kToastGreen : kToastGrey));
}

QString Constants::whatsappNumber(const QString& number)
{
    QString digits;
    bool plus = false;
    // Only ASCII digits are kept, and a "+" counts wherever it stands: "(49) +12-3" becomes
    // "+49123".
    for (const QChar c : number.trimmed()) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
        else if (c == QLatin1Char('+'))
            plus = true;
    }
    // Every "+" moves to the front and collapses into one.
    return plus ? QLatin1Char('+') + digits : digits;
}

QUrl Constants::whatsappUrl(const QString& number)
{
    return QUrl(QLatin1String(kWhatsappChatBase) + whatsappNumber(number), QUrl::StrictMode);
}

std::optional<QString> Constants::deviceKeyFor(const QByteArray& machineId)
{
    if (machineId.trimmed().isEmpty()) {
        consolePrint(QStringLiteral("Error getting hardware ID: the machine has no unique id"));
        return std::nullopt;
    }
    // The machine id is the message and the salt is the HMAC key. The result is 64 hex characters
    // and stays the same for a machine as long as the salt does; changing the salt gives every
    // machine a new key.
    const QByteArray mac = QMessageAuthenticationCode::hash(machineId, kDeviceKeySalt, QCryptographicHash::Sha256);
    return QString::fromLatin1(mac.toHex());
}

QFuture<std::optional<QString>> Constants::getDeviceKey()
{
    // The key is computed during the call, on the caller's thread, and the returned future is
    // already finished.
    return QtFuture::makeReadyFuture(deviceKeyFor(QSysInfo::machineUniqueId()));
}

bool Constants::appInfoFlagEnabled(const QString& text)
{
    const QString t = text.trimmed().toLower();
    return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes")
        || t == QLatin1String("enabled");
}

// The leading "::" selects the free function; without it the method would call itself.
QString Constants::timeFormatter(double milliseconds) { return ::timeFormatter(milliseconds); }

// The list is created empty on first call and handed out by reference, so a change made by one
// caller is seen by all.
QList<QJsonObject>& Constants::enterIcons()
{
    static QList<QJsonObject> icons;
    return icons;
}
