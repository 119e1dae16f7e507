/*
 * Gives a database file its own thread, whose event loop runs jobs one at a time. post turns a job
 * into a queued call on m_worker, and the destructor sends its cleanup through the same queue, so
 * it comes after the jobs already posted. acquire keeps only weak references, so its table never
 * holds a connection open.
 */
#include "core/database/sqlite_connection.h"

#include "core/database/sqlite_session.h"
#include "core/database/table_change_notifier.h"

#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QThread>

SqliteConnection::SqliteConnection(const QString& path)
    : m_path(path), m_notifier(std::make_shared<TableChangeNotifier>())
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("database"));
    m_worker = new QObject;
    m_worker->moveToThread(m_thread);
    // Built on the calling thread but not opened here; from now on only queued jobs touch it.
    m_session = new SqliteSession(path, m_notifier);
    m_thread->start();
}

SqliteConnection::~SqliteConnection()
{
    // Copied to locals because, when the destructor runs on the worker, the cleanup below executes
    // after this object is gone.
    QThread* thread = m_thread;
    QObject* worker = m_worker;
    SqliteSession* session = m_session;
    // A job on the worker may have held the last reference; the worker cannot wait for itself, so
    // it finishes the queue and cleans up once its thread has ended.
    const bool onWorker = QThread::currentThread() == thread;
    if (onWorker)
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);

    QMetaObject::invokeMethod(
        worker,
        [session, worker, onWorker] {
            delete session;
            if (onWorker)
                worker->deleteLater(); // deferred deletes run as the thread finishes
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);

    if (onWorker)
        return;
    // Worker and thread objects may be deleted only after the thread has stopped.
    thread->wait();
    delete worker;
    delete thread;
}

std::shared_ptr<SqliteConnection> SqliteConnection::acquire(const QString& path)
{
    static QMutex mutex;
    static QHash<QString, std::weak_ptr<SqliteConnection>> connections;

    // Relative and absolute spellings of a path meet in one key: with /data as the current folder,
    // "a.db" and "/data/a.db" share a connection.
    const QString key = QFileInfo(path).absoluteFilePath();
    // Held from lookup to insert, so two threads asking at once cannot each make a connection for
    // the same file.
    QMutexLocker lock(&mutex);
    if (std::shared_ptr<SqliteConnection> existing = connections.value(key).lock())
        return existing;
    connections.removeIf([](const auto& entry) { return entry.value().expired(); });
    auto made = std::make_shared<SqliteConnection>(key);
    connections.insert(key, made);
    return made;
}

void SqliteConnection::post(std::function<void(SqliteSession&)> work) const
{
    SqliteSession* session = m_session;
    QMetaObject::invokeMethod(
        m_worker, [session, work = std::move(work)] { work(*session); }, Qt::QueuedConnection);
}
