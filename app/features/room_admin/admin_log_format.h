#pragma once
// Texts of the administration's log and ban rows: dates with their time, ban durations, stay
// lengths and the text copied from a row.

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace admin_text {

// An ISO 8601 date and time in local time as "yyyy-MM-dd  h:mm" and the English AM/PM marker;
// nothing when the text is no readable date.
std::optional<QString> dateWithTime(const QString& isoText);
// The same, or the text itself when it cannot be read, so that a row still shows something.
QString dateOrRaw(const QString& isoText);

// What is left of a ban ending at "until": "دائم" without a readable end, "منتهي" once past,
// "ساعة" under two hours, days beyond 24 hours, else hours.
QString banDuration(const QString& until, const QDateTime& now);
// " (IP)" for an address ban (type 3).
QString banType(int type);

// The four lines an admin-log row copies.
QString adminLogCopy(const QJsonObject& row);
// The lines an entry-log row copies; the duration is the raw "stayTime".
QString entryLogCopy(const QJsonObject& row);

// Puts text on the clipboard and shows the grey "saved to clipboard" toast.
void copyWithToast(const QString& text, const QString& toast);

} // namespace admin_text
