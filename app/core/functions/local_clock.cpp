#include "core/functions/local_clock.h"

#include <QtCore/QDateTime>

#include <limits>

namespace local_clock {

namespace {

constexpr qint64 kMinuteMs = 60 * 1000;
constexpr qint64 kDayMs = 24 * 60 * kMinuteMs;

struct Offset {
    qint64 minute = std::numeric_limits<qint64>::min();
    qint64 offsetMs = 0;
};

qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

} // namespace

QTime timeAt(qint64 msecsSinceEpoch)
{
    // One per thread: a message may be read on any thread.
    thread_local Offset cached;
    const qint64 minute = floorDiv(msecsSinceEpoch, kMinuteMs);
    if (minute != cached.minute) {
        cached.offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(minute * kMinuteMs).offsetFromUtc()) * 1000;
        cached.minute = minute;
    }
    const qint64 ofDay = msecsSinceEpoch + cached.offsetMs - floorDiv(msecsSinceEpoch + cached.offsetMs, kDayMs) * kDayMs;
    return QTime::fromMSecsSinceStartOfDay(int(ofDay));
}

QTime now() { return timeAt(QDateTime::currentMSecsSinceEpoch()); }

} // namespace local_clock
