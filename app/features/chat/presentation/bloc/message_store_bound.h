#pragma once
// How many public message records and rows a room keeps. The records only serve to find the
// earlier copy of a message that arrives again (the server's echo of an own message, a later copy
// with the same key). The rows shown are bounded too, much higher: a room left open for hours
// would otherwise grow without end. Trimming many at once spreads the cost of re-indexing (and of
// the list view's removal) over many arrivals.

#include <QtCore/QList>

namespace message_store {

inline constexpr qsizetype kKeptNewest = 1000;
inline constexpr qsizetype kTrimAt = 2 * kKeptNewest;

inline constexpr qsizetype kRowsKeptNewest = 5000;
inline constexpr qsizetype kRowsTrimAt = kRowsKeptNewest + 1000;

// Drops the oldest entries once list holds trimAt, leaving the newest keep; returns how many
// were dropped.
template <typename T>
qsizetype trimOldest(QList<T>& list, qsizetype keep = kKeptNewest, qsizetype trimAt = kTrimAt)
{
    if (list.size() < trimAt)
        return 0;
    const qsizetype dropped = list.size() - keep;
    list.remove(0, dropped);
    return dropped;
}

// Drops the oldest shown rows beyond the bound; the row index, built on positions, is dropped with
// them. True when rows were dropped.
template <typename Row, typename Index>
bool trimShownRows(QList<Row>& rows, Index& index)
{
    if (trimOldest(rows, kRowsKeptNewest, kRowsTrimAt) == 0)
        return false;
    index.invalidate();
    return true;
}

} // namespace message_store
