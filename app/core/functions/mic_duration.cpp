/*
 * Converts between typed minutes, the stored minutes-and-seconds integer and display texts.
 * Parsing and formatting both pass through a plain count of seconds, because the stored form is
 * not a decimal number.
 */
#include "core/functions/mic_duration.h"

#include "core/functions/number_text.h"

#include <QtCore/QRegularExpression>

#include <cmath>

std::optional<qint64> MicDuration::parseMinutes(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d+(\\.\\d*)?$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double minutes = text.toDouble(&ok);
    if (!ok || !std::isfinite(minutes) || minutes < 0 || minutes > 1200)
        return std::nullopt;
    const qint64 seconds = std::llround(minutes * 60.0);
    // A positive time shorter than half a second would be stored as no time at all.
    if (minutes > 0 && seconds == 0)
        return std::nullopt;
    // "2.75" is 165 seconds, so 2 * 100 + 45 = 245.
    return (seconds / 60) * 100 + seconds % 60;
}

QString MicDuration::minutesText(qint64 stored)
{
    if (stored == 0)
        return QStringLiteral("00");
    // 245 unpacks to 45 + 2 * 60 = 165 seconds, while 75 is already seconds.
    const qint64 seconds = stored > 99 ? stored % 100 + (stored / 100) * 60 : stored;
    if (seconds % 60 == 0)
        return QString::number(seconds / 60);
    QString s = QString::number(double(seconds) / 60.0, 'f', 6);
    // 165 seconds is written "2.750000" and trimmed to "2.75".
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

QString MicDuration::countdownText(qint64 seconds)
{
    const qint64 s = seconds < 0 ? 0 : seconds;
    return padTwoDigits(s / 60) + QLatin1Char(':') + padTwoDigits(s % 60);
}
