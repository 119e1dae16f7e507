#pragma once
// Shared pieces of the welcome tests: the REST base pointed at the test backend, a temporary
// protected store, scripted look answers and a store that always fails.

#include "core/constants/system_settings.h"
#include "core/general_info/local_key_value_db.h"
#include "core/general_info/protected_store.h"

#include "secure_store.h"
#include "test_backend.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

namespace welcome_test {

template <typename T> T await(QFuture<T> future, int timeoutMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!future.isFinished() && t.elapsed() < timeoutMs)
        QTest::qWait(5);
    if (!future.isFinished())
        qFatal("operation did not complete");
    return future.result();
}

inline void useRestBase(const QUrl& base)
{
    SystemSettings settings;
    if (!settings.setBackendHost(base.scheme() + QStringLiteral("://") + base.host()))
        qFatal("bad backend host");
    settings.setRestPort(base.port());
    SystemSettings::setInstance(settings);
}

// How one look endpoint answers from now on ("app-info", "enter-icons", "terms").
inline void script(TestBackend& backend, const QString& endpoint, int status,
    const QJsonValue& body = QJsonValue::Undefined, const QString& raw = QString())
{
    QJsonObject b{{QStringLiteral("endpoint"), endpoint}, {QStringLiteral("status"), status}};
    if (!body.isUndefined())
        b.insert(QStringLiteral("body"), body);
    if (!raw.isNull())
        b.insert(QStringLiteral("raw"), raw);
    if (backend.control("POST", QStringLiteral("/__test/app_info"), b).isUndefined())
        qFatal("scripting the look failed");
}

inline void unscript(TestBackend& backend)
{
    backend.control("DELETE", QStringLiteral("/__test/app_info"));
}

// A protected store in a temporary folder (key file, no keychain) made the process's store; a
// second call over the same folder is the next run of the program.
inline std::shared_ptr<SecureStore> useTemporaryStore(const QTemporaryDir& dir)
{
    SecureStoreOptions o;
    o.filePath = dir.filePath(QStringLiteral("settings.store"));
    o.useKeychain = false;
    auto store = std::make_shared<SecureStore>(o);
    ProtectedStore::setInstance(store);
    return store;
}

// A store whose every operation fails.
class BrokenKeyValueDB : public LocalKeyValueDB {
public:
    QFuture<Result<QString>> getValue(const QString&) override
    {
        return QtFuture::makeReadyFuture(Result<QString>::failure(QStringLiteral("store unavailable")));
    }
    QFuture<VoidResult> storeData(const KeyValueEntries&) override
    {
        return QtFuture::makeReadyFuture(VoidResult::failure(QStringLiteral("store unavailable")));
    }
};

} // namespace welcome_test
