#pragma once
// The local wall clock for stamping messages and notices. Asking the C library for local time
// re-reads the time-zone file's status on every call, which a burst of thousands of messages paid
// once each; the offset from UTC is kept for the UTC minute it was read in instead. Offsets change
// only on whole minutes, so the clock is exact.

#include <QtCore/QTime>

namespace local_clock {

// The local time of day at msecsSinceEpoch (UTC).
QTime timeAt(qint64 msecsSinceEpoch);

// The local time of day now.
QTime now();

} // namespace local_clock
