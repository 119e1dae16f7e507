/*
 * Adapts SecureStore to the LocalKeyValueDB interface by forwarding each call and turning the
 * store's outcome into a Result when its future completes.
 */
#include "local_secure_key_value_db_impl.h"

#include "protected_store.h"
#include "secure_store.h"

LocalSecureKeyValueDBImpl::LocalSecureKeyValueDBImpl() : m_store(ProtectedStore::instance()) {}

LocalSecureKeyValueDBImpl::LocalSecureKeyValueDBImpl(std::shared_ptr<SecureStore> store) : m_store(std::move(store)) {}

QFuture<Result<QString>> LocalSecureKeyValueDBImpl::getValue(const QString& key)
{
    return m_store->read(key).then([](const SecureStoreRead& read) {
        if (!read.ok())
            return Result<QString>::failure(read.error);
        // An absent value becomes "", so callers cannot tell a key that was never written from one
        // stored with empty text.
        return Result<QString>::success(read.value.value_or(QString()));
    });
}

QFuture<VoidResult> LocalSecureKeyValueDBImpl::storeData(const KeyValueEntries& data)
{
    return m_store->write(data).then([](const SecureStoreWrite& write) {
        if (!write.ok())
            return VoidResult::failure(write.error);
        return VoidResult::success(Unit{});
    });
}
