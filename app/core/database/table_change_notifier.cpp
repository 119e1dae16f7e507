/*
 * Holds callbacks under increasing ids and passes an announced table name to each in id order, on
 * the announcing thread.
 */
#include "core/database/table_change_notifier.h"

quint64 TableChangeNotifier::subscribe(Callback callback)
{
    QMutexLocker lock(&m_mutex);
    const quint64 id = ++m_nextId;
    m_subscribers.insert(id, std::move(callback));
    return id;
}

void TableChangeNotifier::unsubscribe(quint64 id)
{
    QMutexLocker lock(&m_mutex);
    m_subscribers.remove(id);
}

void TableChangeNotifier::announce(const QString& table) const
{
    QList<Callback> callbacks;
    {
        QMutexLocker lock(&m_mutex);
        callbacks = m_subscribers.values();
    }
    // The list is a copy, so a callback unsubscribed meanwhile may still run once.
    for (const Callback& callback : callbacks)
        callback(table);
}
