/*
 * Builds the display and clipboard texts for log and ban rows from the server's ISO dates and JSON
 * fields. The functions keep no state; the two copy builders pass their dates through dateOrRaw(),
 * so an unreadable date is copied as it came.
 */
#include "features/room_admin/admin_log_format.h"

#include "core/constants/constants.h"
#include "core/functions/json_read.h"

#include <QtCore/QLocale>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace admin_text {

// Text with a zone or offset is shifted to local time, while text without one is already taken as
// local. The C locale keeps the output independent of the user's language.
std::optional<QString> dateWithTime(const QString& isoText)
{
    QDateTime at = QDateTime::fromString(isoText.trimmed(), Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(isoText.trimmed(), Qt::ISODate);
    if (!at.isValid())
        return std::nullopt;
    const QDateTime local = at.toLocalTime();
    return QLocale::c().toString(local, QStringLiteral("yyyy-MM-dd  h:mm")) + QLocale::c().toString(local, QStringLiteral("AP"));
}

QString dateOrRaw(const QString& isoText) { return dateWithTime(isoText).value_or(isoText); }

QString banDuration(const QString& until, const QDateTime& now)
{
    if (until.trimmed().isEmpty())
        return QStringLiteral("دائم");
    QDateTime end = QDateTime::fromString(until.trimmed(), Qt::ISODateWithMs);
    if (!end.isValid())
        return QStringLiteral("دائم");
    const qint64 leftMs = now.msecsTo(end);
    // Tested before dividing, because integer division drops the fraction: 30 minutes past the end
    // would give 0 hours and read as an hour left.
    if (leftMs < 0)
        return QStringLiteral("منتهي");
    const qint64 hours = leftMs / (3600 * 1000);
    if (hours < 2)
        return QStringLiteral("ساعة");
    // Works on whole hours: 24 h 59 min is 24 and stays in hours, while 25 h switches to days and
    // shows 1.
    if (hours > 24)
        return QString::number(leftMs / (24 * 3600 * 1000)) + QStringLiteral(" يوم");
    return QString::number(hours) + QStringLiteral(" ساعة");
}

QString banType(int type) { return type == 3 ? QStringLiteral(" (IP)") : QString(); }

QString adminLogCopy(const QJsonObject& row)
{
    const auto text = [&row](const char* key) { return json::readString(row, QString::fromLatin1(key)); };
    return QStringLiteral("Admin name : ") + text("name") + QStringLiteral(" \nAction : ") + text("action_ar")
        + QStringLiteral(" \nApplied on : ") + text("affected") + QStringLiteral(" \nDate : ")
        + dateOrRaw(text("creationDate"));
}

QString entryLogCopy(const QJsonObject& row)
{
    const auto text = [&row](const char* key) { return json::readString(row, QString::fromLatin1(key)); };
    return QStringLiteral("Username : ") + text("name") + QStringLiteral("\nCountry : ") + text("country")
        + QStringLiteral("\nIP : ") + text("ip") + QStringLiteral("\nLogin date : ") + dateOrRaw(text("enterDate"))
        + QStringLiteral("\nLogout date : ") + dateOrRaw(text("exitDate")) + QStringLiteral("\nDuration : ")
        + text("stayTime");
}

void copyWithToast(const QString& text, const QString& toast)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    Constants::makeToast(toast);
}

} // namespace admin_text
