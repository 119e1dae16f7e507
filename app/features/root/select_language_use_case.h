#pragma once
// Stores the interface language the user chose.

#include "core/functions/result.h"
#include "core/general_info/local_key_value_db.h"

#include <QtCore/QFuture>

#include <memory>

class SelectLanguageUseCase {
public:
    explicit SelectLanguageUseCase(std::shared_ptr<LocalKeyValueDB> db) : m_db(std::move(db)) {}

    // code: "ar" or "en".
    QFuture<VoidResult> operator()(const QString& code);

private:
    std::shared_ptr<LocalKeyValueDB> m_db;
};
