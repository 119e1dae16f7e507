#pragma once
// Numbers written for clocks and counters.

#include <QtCore/QString>

// Decimal, padded with "0" on the left to at least two characters ("-5" stays "-5").
inline QString padTwoDigits(qint64 value)
{
    QString s = QString::number(value);
    while (s.size() < 2)
        s.prepend(QLatin1Char('0'));
    return s;
}
