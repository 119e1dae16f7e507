#pragma once
// Download caches on disk stay bounded: when a new file is stored, the oldest files go until the
// folder is within its bound again.

#include <QtCore/QString>

namespace file_cache {

struct Bound {
    int maxFiles = 0;
    qint64 maxBytes = -1; // -1: only the count is bounded
};

// Removes the folder's oldest files (by modification time, then by name, so that the order does
// not depend on the folder listing) until it holds at most bound.maxFiles files and, when given,
// at most bound.maxBytes bytes. keep, the file just stored, is never removed.
void prune(const QString& directory, Bound bound, const QString& keep);

} // namespace file_cache
