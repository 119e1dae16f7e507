#pragma once
// Gives the device identifier: a version 4 UUID made once and kept in the protected store.

#include "core/functions/result.h"
#include "core/general_info/local_key_value_db.h"

#include <QtCore/QFuture>

#include <memory>

class CreateUniqueIDUseCase {
public:
    explicit CreateUniqueIDUseCase(std::shared_ptr<LocalKeyValueDB> db);

    // The stored identifier, made and stored first when there is none. Calls that overlap are
    // answered one after another, so they all give the one identifier that was stored.
    QFuture<Result<QString>> getOrCreateUUID();
    QFuture<Result<QString>> operator()() { return getOrCreateUUID(); }

private:
    std::shared_ptr<LocalKeyValueDB> m_db;
};
