#pragma once
// The one connection to a database file, owned by a worker thread of its own. Work is posted to the
// worker and runs there in the order it was posted, so the UI thread never waits for SQLite.
// Every database object built for the same file shares one connection (see `acquire`); the
// connection closes when its last holder lets it go.

#include "core/functions/result.h"

#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <type_traits>

class QObject;
class QThread;
class SqliteSession;
class TableChangeNotifier;

class SqliteConnection {
public:
    explicit SqliteConnection(const QString& path);
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    // Runs what was already posted, closes the file, then stops the worker.
    ~SqliteConnection();

    // The shared connection of the file at `path`, made when none is alive.
    static std::shared_ptr<SqliteConnection> acquire(const QString& path);

    const QString& path() const { return m_path; }
    const std::shared_ptr<TableChangeNotifier>& notifier() const { return m_notifier; }

    // Queues `work` on the worker. A job that holds the connection strongly should let it go
    // before it returns, so that the connection closes when its last outside holder lets go.
    void post(std::function<void(SqliteSession&)> work) const;

    // Queues `job` (SqliteSession& -> R) and gives its result as a future.
    template <typename Job>
    auto run(Job job) const -> QFuture<std::invoke_result_t<Job&, SqliteSession&>>
    {
        using R = std::invoke_result_t<Job&, SqliteSession&>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        post([promise, job = std::move(job)](SqliteSession& session) mutable {
            promise->addResult(job(session));
            promise->finish();
            // Let the caller's future be the only holder of the result from here on.
            promise.reset();
        });
        return future;
    }

private:
    QString m_path;
    std::shared_ptr<TableChangeNotifier> m_notifier;
    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr;
    SqliteSession* m_session = nullptr; // lives and dies on the worker thread
};
