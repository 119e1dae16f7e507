#pragma once
// Reads the chosen interface language from the protected store.

#include "core/functions/result.h"
#include "core/general_info/local_key_value_db.h"

#include <QtCore/QFuture>

#include <memory>

class GetLanguageUseCase {
public:
    explicit GetLanguageUseCase(std::shared_ptr<LocalKeyValueDB> db) : m_db(std::move(db)) {}

    // The stored language code, "" when none is stored.
    QFuture<Result<QString>> operator()();

private:
    std::shared_ptr<LocalKeyValueDB> m_db;
};
