#pragma once
// Reads whether the user agreed to the terms.

#include "core/functions/result.h"
#include "core/general_info/local_key_value_db.h"

#include <QtCore/QFuture>

#include <memory>

class GetAgreementUseCase {
public:
    explicit GetAgreementUseCase(std::shared_ptr<LocalKeyValueDB> db) : m_db(std::move(db)) {}

    // True exactly when the stored text is "true".
    QFuture<Result<bool>> operator()();

private:
    std::shared_ptr<LocalKeyValueDB> m_db;
};
