#pragma once
// The one protected settings store of the process: an encrypted file in the user's data folder
// whose key is kept in the OS keychain. Every LocalSecureKeyValueDBImpl works on it.

#include <QtCore/QString>

#include <memory>

class SecureStore;

namespace ProtectedStore {

// The store, opened on first use (on the thread that calls it first: the UI thread).
std::shared_ptr<SecureStore> instance();

// Where the store file lives: the per-user application data folder, file "settings.store".
QString defaultFilePath();

// Replaces the store used from now on (tests: a store in a temporary folder); null reopens the
// default one on the next use.
void setInstance(std::shared_ptr<SecureStore> store);

} // namespace ProtectedStore
