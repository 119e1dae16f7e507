/*
 * Collects the file name, folder, migrations and protector for a database and opens it
 * asynchronously. A builder starts from the factory's process-wide folder and protector, which its
 * own setters can replace. build then takes the connection for the path and runs a job that opens
 * the session and, on success, wraps the connection in a new AppDatabase.
 */
#include "core/database/app_database_builder.h"

#include "core/database/sqlite_connection.h"
#include "core/database/sqlite_session.h"
#include "core/database/value_protector.h"

#include <QtCore/QDir>
#include <QtCore/QMutex>
#include <QtCore/QStandardPaths>

namespace {

// The mutex guards both other fields; every access takes it first.
struct FactorySettings {
    QMutex mutex;
    QString folder;
    std::shared_ptr<ValueProtector> protector;
};

FactorySettings& settings()
{
    static FactorySettings s;
    return s;
}

} // namespace

// Folder and protector are read once, here, so a later change on the factory does not reach an
// existing builder.
AppDatabaseBuilder::AppDatabaseBuilder(QString name)
    : m_name(std::move(name)), m_folder(AppDatabaseFactory::databasesFolder()),
      m_protector(AppDatabaseFactory::valueProtector())
{
}

AppDatabaseBuilder& AppDatabaseBuilder::addMigrations(const QList<Migration>& migrations)
{
    // Appends, so repeated calls add up.
    m_migrations += migrations;
    return *this;
}

AppDatabaseBuilder& AppDatabaseBuilder::inFolder(const QString& folder)
{
    m_folder = folder;
    return *this;
}

AppDatabaseBuilder& AppDatabaseBuilder::withValueProtector(std::shared_ptr<ValueProtector> protector)
{
    m_protector = std::move(protector);
    return *this;
}

QString AppDatabaseBuilder::databasePath() const
{
    return QDir(m_folder).filePath(m_name);
}

QFuture<Result<std::shared_ptr<AppDatabase>>> AppDatabaseBuilder::build() const
{
    using Built = Result<std::shared_ptr<AppDatabase>>;
    // Without a per-user folder the path would fall back to the working directory.
    if (m_folder.isEmpty())
        return QtFuture::makeReadyFuture(Built::failure(QStringLiteral("No folder for the local database")));
    std::shared_ptr<SqliteConnection> connection = SqliteConnection::acquire(databasePath());
    // The job holds the connection until the database object takes it over.
    return connection->run(
        [connection, migrations = m_migrations, protector = m_protector](SqliteSession& session) mutable {
            // Moving the connection out of the capture, which is why the lambda is mutable, leaves
            // the job without a share in it. After a failed open this local releases its share on
            // return; after success the database object owns it.
            std::shared_ptr<SqliteConnection> held = std::move(connection);
            // The session gets the target version, the function that makes a new schema and the
            // steps for older files.
            const VoidResult opened =
                session.open(AppDatabase::kSchemaVersion, &AppDatabase::createSchema, migrations);
            if (opened.isFailure())
                return Built::failure(opened.error());
            return Built::success(std::make_shared<AppDatabase>(std::move(held), protector));
        });
}

AppDatabaseBuilder AppDatabaseFactory::databaseBuilder(const QString& name)
{
    return AppDatabaseBuilder(name);
}

// The override is read under the lock, which is released before the system lookup. That lookup
// gives an empty text when no location can be determined, and build turns an empty folder into a
// failure.
QString AppDatabaseFactory::databasesFolder()
{
    {
        QMutexLocker lock(&settings().mutex);
        if (!settings().folder.isEmpty())
            return settings().folder;
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void AppDatabaseFactory::setDatabasesFolder(const QString& folder)
{
    QMutexLocker lock(&settings().mutex);
    settings().folder = folder;
}

void AppDatabaseFactory::setValueProtector(std::shared_ptr<ValueProtector> protector)
{
    QMutexLocker lock(&settings().mutex);
    settings().protector = std::move(protector);
}

std::shared_ptr<ValueProtector> AppDatabaseFactory::valueProtector()
{
    QMutexLocker lock(&settings().mutex);
    // The caller gets its own share, so the protector stays alive even if another one is installed
    // meanwhile.
    return settings().protector;
}
