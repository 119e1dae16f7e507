#pragma once
// A query that stays current: each listener gets a fresh result when it starts listening and a new
// one after every write to the query's table, on the thread of the listener's context object.
// Listening ends when the subscription is destroyed or the context object is destroyed.

#include "core/database/sqlite_connection.h"
#include "core/database/table_change_notifier.h"
#include "core/functions/result.h"

#include <QtCore/QMap>
#include <QtCore/QMetaObject>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

// Ends one listener's deliveries when destroyed or cancelled. Move-only.
class [[nodiscard]] LiveQuerySubscription {
public:
    LiveQuerySubscription() = default;
    explicit LiveQuerySubscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    LiveQuerySubscription(LiveQuerySubscription&& other) noexcept : m_cancel(std::exchange(other.m_cancel, {})) {}
    LiveQuerySubscription& operator=(LiveQuerySubscription&& other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    LiveQuerySubscription(const LiveQuerySubscription&) = delete;
    LiveQuerySubscription& operator=(const LiveQuerySubscription&) = delete;
    ~LiveQuerySubscription() { cancel(); }

    void cancel()
    {
        if (auto cancel = std::exchange(m_cancel, {}))
            cancel();
    }

private:
    std::function<void()> m_cancel;
};

namespace live_query_detail {

// Deliveries are posted to a relay object in the listener's thread rather than to the context
// itself: the relay is only deleted under the query's lock, so the worker never posts to an
// object that is being destroyed.
QObject* makeRelay(QObject* context);
void disposeRelay(QObject* relay);
bool tableMatches(const QString& watched, const QString& changed);

template <typename T>
class State : public std::enable_shared_from_this<State<T>> {
public:
    using Query = std::function<Result<T>(SqliteSession&)>;
    using Listener = std::function<void(const Result<T>&)>;

    State(std::weak_ptr<SqliteConnection> connection, QString table, Query query)
        : m_connection(std::move(connection)), m_table(std::move(table)), m_query(std::move(query))
    {
        if (auto connection = m_connection.lock())
            m_notifier = connection->notifier();
    }

    ~State()
    {
        if (m_changeSubscription && m_notifier)
            m_notifier->unsubscribe(m_changeSubscription);
    }

    quint64 addListener(QObject* context, Listener listener)
    {
        Entry entry;
        entry.relay = makeRelay(context);
        entry.listener = std::move(listener);
        entry.alive = std::make_shared<std::atomic_bool>(true);
        quint64 id = 0;
        {
            QMutexLocker lock(&m_mutex);
            id = ++m_nextId;
            const std::weak_ptr<State> weak = this->weak_from_this();
            entry.contextGone = QObject::connect(context, &QObject::destroyed, [weak, id] {
                if (auto self = weak.lock())
                    self->removeListener(id);
            });
            m_listeners.insert(id, std::move(entry));
            if (m_listeners.size() == 1 && m_notifier) {
                m_changeSubscription = m_notifier->subscribe([weak](const QString& table) {
                    if (auto self = weak.lock(); self && tableMatches(self->m_table, table))
                        self->runFor(0);
                });
            }
        }
        runFor(id);
        return id;
    }

    void removeListener(quint64 id)
    {
        QObject* relay = nullptr;
        {
            QMutexLocker lock(&m_mutex);
            auto it = m_listeners.find(id);
            if (it == m_listeners.end())
                return;
            it->alive->store(false);
            QObject::disconnect(it->contextGone);
            relay = it->relay;
            m_listeners.erase(it);
            if (m_listeners.isEmpty() && m_changeSubscription && m_notifier) {
                m_notifier->unsubscribe(m_changeSubscription);
                m_changeSubscription = 0;
            }
        }
        disposeRelay(relay);
    }

private:
    struct Entry {
        QObject* relay = nullptr;
        Listener listener;
        std::shared_ptr<std::atomic_bool> alive;
        QMetaObject::Connection contextGone;
    };

    // Queues a run of the query; its result goes to listener `target`, or to all when 0.
    void runFor(quint64 target)
    {
        auto connection = m_connection.lock();
        if (!connection)
            return;
        const std::weak_ptr<State> weak = this->weak_from_this();
        connection->post([weak, target](SqliteSession& session) {
            if (auto self = weak.lock())
                self->deliver(target, self->m_query(session));
        });
    }

    void deliver(quint64 target, const Result<T>& result)
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_listeners.cbegin(); it != m_listeners.cend(); ++it) {
            if (target != 0 && it.key() != target)
                continue;
            QMetaObject::invokeMethod(
                it->relay,
                [listener = it->listener, alive = it->alive, result] {
                    if (alive->load())
                        listener(result);
                },
                Qt::QueuedConnection);
        }
    }

    std::weak_ptr<SqliteConnection> m_connection;
    std::shared_ptr<TableChangeNotifier> m_notifier;
    QString m_table;
    Query m_query;

    QMutex m_mutex;
    QMap<quint64, Entry> m_listeners;
    quint64 m_nextId = 0;
    quint64 m_changeSubscription = 0;
};

} // namespace live_query_detail

template <typename T>
class LiveQuery {
public:
    using Listener = std::function<void(const Result<T>&)>;
    using Query = std::function<Result<T>(SqliteSession&)>;

    // `query` runs on the database worker; `table` is the table whose writes re-run it.
    LiveQuery(std::shared_ptr<SqliteConnection> connection, QString table, Query query)
        : m_connection(std::move(connection)),
          m_state(std::make_shared<live_query_detail::State<T>>(m_connection, std::move(table), std::move(query)))
    {
    }

    // Starts delivering results to `listener` on `context`'s thread. `context` must not be null.
    LiveQuerySubscription listen(QObject* context, Listener listener) const
    {
        Q_ASSERT(context);
        const quint64 id = m_state->addListener(context, std::move(listener));
        // The subscription keeps the connection and the query alive while it listens.
        return LiveQuerySubscription([connection = m_connection, state = m_state, id] { state->removeListener(id); });
    }

private:
    std::shared_ptr<SqliteConnection> m_connection;
    std::shared_ptr<live_query_detail::State<T>> m_state;
};
