/*
 * Turns moments, durations and message times into display text. Input that cannot be used gets a
 * fallback: a bad duration counts as zero and an unrecognised message time comes back trimmed.
 */
#include "core/date_format/date_format.h"

#include "core/functions/number_text.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

#include <cmath>

namespace {

QString clockText(int hour, int minute)
{
    // Hours 0 and 12 both give 12, and 15 gives 3.
    const int h = hour % 12 == 0 ? 12 : hour % 12;
    return QString::number(h) + QLatin1Char(':') + padTwoDigits(minute);
}

} // namespace

QString timerFormat(qint64 millisecondsSinceEpoch)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch).toLocalTime();
    // The locale is fixed to US English so the searches below find "AM" or "PM" whatever the
    // system language.
    QString text = QLocale(QLocale::English, QLocale::UnitedStates)
                       .toString(local, QStringLiteral("yyyy-MM-dd  h:mm AP"));
    const int am = text.indexOf(QLatin1String("AM"));
    if (am >= 0)
        text.replace(am, 2, QStringLiteral("ص"));
    const int pm = text.indexOf(QLatin1String("PM"));
    if (pm >= 0)
        text.replace(pm, 2, QStringLiteral("م"));
    return text;
}

QString timeFormatter(double milliseconds)
{
    // Beyond this range the count of milliseconds no longer fits in 64 bits.
    const double bound = 9.0e18;
    const qint64 ms = std::isfinite(milliseconds) && std::fabs(milliseconds) < bound ? std::llround(milliseconds) : 0;
    // 3661000 ms gives 1 hour, 61 % 60 = 1 minute and 3661 % 60 = 1 second.
    const qint64 hours = ms / 3600000;
    const qint64 minutes = (ms / 60000) % 60;
    const qint64 seconds = (ms / 1000) % 60;
    return padTwoDigits(hours) + QLatin1Char(':') + padTwoDigits(minutes) + QLatin1Char(':') + padTwoDigits(seconds);
}

QString chatTimeFormat(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (parsed.isValid()) {
        // A time with a zone offset is moved to local time; one without is already taken as local.
        const QTime t = parsed.toLocalTime().time();
        return clockText(t.hour(), t.minute());
    }
    static const QRegularExpression withSeconds(QStringLiteral("(\\d{1,2}):(\\d{2}):(\\d{2})"));
    static const QRegularExpression withoutSeconds(QStringLiteral("(\\d{1,2}):(\\d{2})"));
    // The longer pattern is tried over the whole text first, so "10:30 to 11:45:20" gives 11:45.
    QRegularExpressionMatch m = withSeconds.match(trimmed);
    if (!m.hasMatch())
        m = withoutSeconds.match(trimmed);
    if (!m.hasMatch())
        return trimmed;
    return clockText(m.captured(1).toInt(), m.captured(2).toInt());
}
