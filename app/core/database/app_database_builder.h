#pragma once
// Opening the local database. `AppDatabaseFactory::databaseBuilder()` gives a builder for "gg6.db"
// in the user's data folder; `build` opens it on the database worker and gives a new database
// object over the file's shared connection.

#include "core/database/app_database.h"
#include "core/database/migration.h"
#include "core/functions/result.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

class ValueProtector;

class AppDatabaseBuilder {
public:
    explicit AppDatabaseBuilder(QString name);

    // Steps from older schema versions; later schema versions append theirs here.
    AppDatabaseBuilder& addMigrations(const QList<Migration>& migrations);
    // Another folder for the file (tests); the default is AppDatabaseFactory::databasesFolder().
    AppDatabaseBuilder& inFolder(const QString& folder);
    // Another protector for the saved passwords; the default is the one installed on the factory.
    AppDatabaseBuilder& withValueProtector(std::shared_ptr<ValueProtector> protector);

    QString databasePath() const;

    // Opens (creating or migrating the file when needed) and gives a new database object, or the
    // reason the file could not be opened. Every call gives a new object; the connection is shared.
    QFuture<Result<std::shared_ptr<AppDatabase>>> build() const;

private:
    QString m_name;
    QString m_folder;
    QList<Migration> m_migrations;
    std::shared_ptr<ValueProtector> m_protector;
};

class AppDatabaseFactory {
public:
    static AppDatabaseBuilder databaseBuilder(const QString& name = QStringLiteral("gg6.db"));

    // The per-user data folder, unless another was set.
    static QString databasesFolder();
    // Redirects every builder made afterwards (tests); an empty text restores the default.
    static void setDatabasesFolder(const QString& folder);

    // The protector that builders hand to the saved-accounts table; set once at start-up.
    static void setValueProtector(std::shared_ptr<ValueProtector> protector);
    static std::shared_ptr<ValueProtector> valueProtector();
};
