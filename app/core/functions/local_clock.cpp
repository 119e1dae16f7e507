#include "core/functions/local_clock.h"

#include <QtCore/QDateTime>

#include <limits>

namespace local_clock {

namespace {

constexpr qint64 kMinuteMs = 60 * 1000;

struct Offset {
    qint64 minute = std::numeric_limits<qint64>::min();
    qint64 offsetMs = 0;
};

} // namespace

QTime timeAt(qint64 msecsSinceEpoch)
{
    // One per thread: a message may be read on any thread.
    thread_local Offset cached;
    const qint64 minute = msecsSinceEpoch / kMinuteMs - (msecsSinceEpoch % kMinuteMs < 0 ? 1 : 0);
    if (minute != cached.minute) {
        cached.offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(minute * kMinuteMs).offsetFromUtc()) * 1000;
        cached.minute = minute;
    }
    // In UTC the library does no time-zone work.
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch + cached.offsetMs, Qt::UTC).time();
}

QTime now() { return timeAt(QDateTime::currentMSecsSinceEpoch()); }

} // namespace local_clock
