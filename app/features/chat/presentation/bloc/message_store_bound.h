#pragma once
// How many public message records a room keeps beside its rows. The records only serve to find
// the earlier copy of a message that arrives again (the server's echo of an own message, a later
// copy with the same key); the rows shown keep every message. Trimming half at once keeps the
// cost of re-indexing the records spread over many arrivals.

#include <QtCore/QList>

namespace message_store {

inline constexpr qsizetype kKeptNewest = 1000;
inline constexpr qsizetype kTrimAt = 2 * kKeptNewest;

// Drops the oldest records once list holds kTrimAt, leaving the newest kKeptNewest; returns how
// many were dropped.
template <typename T>
qsizetype trimOldest(QList<T>& list)
{
    if (list.size() < kTrimAt)
        return 0;
    const qsizetype dropped = list.size() - kKeptNewest;
    list.remove(0, dropped);
    list.squeeze();
    return dropped;
}

} // namespace message_store
