#pragma once
// The change stream of a database connection: every write announces the name of the table it
// changed, and live queries of that table re-run. Subscribing and announcing are thread-safe.

#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <functional>

class TableChangeNotifier {
public:
    using Callback = std::function<void(const QString& table)>;

    quint64 subscribe(Callback callback);
    void unsubscribe(quint64 id);
    // Calls every subscriber (outside the lock, so a subscriber may unsubscribe meanwhile).
    void announce(const QString& table) const;

private:
    mutable QMutex m_mutex;
    QMap<quint64, Callback> m_subscribers;
    quint64 m_nextId = 0;
};
