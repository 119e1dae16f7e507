#pragma once
// The key-value interface over the protected settings store: texts by text key.

#include "core/functions/result.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

// Entries in the order they are to be stored.
using KeyValueEntries = QList<QPair<QString, QString>>;

class LocalKeyValueDB {
public:
    virtual ~LocalKeyValueDB() = default;

    // The stored text, or "" when the key was never written.
    virtual QFuture<Result<QString>> getValue(const QString& key) = 0;

    // Stores every entry; completes when all are stored. A later entry with the same key wins.
    virtual QFuture<VoidResult> storeData(const KeyValueEntries& data) = 0;
};
