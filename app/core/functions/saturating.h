#pragma once
// Sums of counts that come from the server: a hostile or broken count must not wrap around.

#include <QtCore/QtNumeric>

#include <limits>
#include <optional>

// a + b, held at the ends of the 64-bit range instead of overflowing.
inline qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (qAddOverflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

// The moment a span of time from the server ends, start + span in milliseconds since the epoch;
// none when the sum leaves 64 bits or falls outside the years 1 to 9999 that dates are shown in:
// such times are absurd, and nothing is better than a made-up date.
inline std::optional<qint64> serverMomentAfter(qint64 startMs, qint64 spanMs)
{
    constexpr qint64 kFirstMs = -62135596800000;  // 0001-01-01T00:00:00Z
    constexpr qint64 kLastMs = 253402300799999;   // 9999-12-31T23:59:59.999Z
    qint64 end = 0;
    if (qAddOverflow(startMs, spanMs, &end) || end < kFirstMs || end > kLastMs)
        return std::nullopt;
    return end;
}
