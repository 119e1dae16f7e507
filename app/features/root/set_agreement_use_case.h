#pragma once
// Records that the user agreed to the terms.

#include "core/functions/result.h"
#include "core/general_info/local_key_value_db.h"

#include <QtCore/QFuture>

#include <memory>

class SetAgreementUseCase {
public:
    explicit SetAgreementUseCase(std::shared_ptr<LocalKeyValueDB> db) : m_db(std::move(db)) {}

    // Gives true once stored.
    QFuture<Result<bool>> operator()();

private:
    std::shared_ptr<LocalKeyValueDB> m_db;
};
