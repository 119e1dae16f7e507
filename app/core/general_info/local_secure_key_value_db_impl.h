#pragma once
// LocalKeyValueDB over the protected settings store; any number of instances share one store.

#include "local_key_value_db.h"

#include <memory>

class SecureStore;

class LocalSecureKeyValueDBImpl : public LocalKeyValueDB {
public:
    // Over the process's protected store.
    LocalSecureKeyValueDBImpl();
    explicit LocalSecureKeyValueDBImpl(std::shared_ptr<SecureStore> store);

    QFuture<Result<QString>> getValue(const QString& key) override;
    QFuture<VoidResult> storeData(const KeyValueEntries& data) override;

private:
    std::shared_ptr<SecureStore> m_store;
};
