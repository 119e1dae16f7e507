/*
 * Creates the process-wide SecureStore on first use and hands the same shared instance to callers
 * until setInstance replaces it.
 */
#include "protected_store.h"

#include "secure_store.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

namespace {
// Being local to the function, the pointer is initialised on the first call, whatever the order of
// static initialisation.
std::shared_ptr<SecureStore>& current()
{
    static std::shared_ptr<SecureStore> store;
    return store;
}
} // namespace

namespace ProtectedStore {

QString defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("settings.store"));
}

std::shared_ptr<SecureStore> instance()
{
    auto& store = current();
    if (!store) {
        SecureStoreOptions options;
        options.filePath = defaultFilePath();
        options.keychainService = QStringLiteral("morvex");
        options.keychainAccount = QStringLiteral("protected-settings-key");
        store = std::make_shared<SecureStore>(options);
    }
    return store;
}

// Holders of the former store keep it alive and go on using it.
void setInstance(std::shared_ptr<SecureStore> store) { current() = std::move(store); }

} // namespace ProtectedStore
