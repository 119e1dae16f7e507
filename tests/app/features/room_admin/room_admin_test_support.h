#pragma once
// What the administration tests share: a test backend that the REST base points at, and waiting
// for a future while the event loop runs.

#include "core/constants/system_settings.h"
#include "test_backend.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFuture>

#include <memory>

namespace room_admin_test {

// Starts a backend and makes it the REST base of the program; check isRunning() on the result.
inline std::unique_ptr<TestBackend> startBackend()
{
    auto backend = std::make_unique<TestBackend>();
    if (backend->isRunning()) {
        SystemSettings settings;
        settings.setBackendHost(QStringLiteral("http://127.0.0.1"));
        settings.setRestPort(backend->restPort());
        SystemSettings::setInstance(settings);
    }
    return backend;
}

template <typename T>
bool waitFor(const QFuture<T>& future, int timeoutMs = 15000)
{
    QElapsedTimer clock;
    clock.start();
    while (!future.isFinished() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return future.isFinished();
}

} // namespace room_admin_test
