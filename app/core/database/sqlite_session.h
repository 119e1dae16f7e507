#pragma once
// One SQLite connection as seen from the database worker thread: opening with schema creation and
// migrations, prepared statements with bound values, and the table-change announcements of writes.
// Every method must be called on the worker thread that owns the session.

#include "core/database/migration.h"
#include "core/functions/result.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;
class TableChangeNotifier;

// A prepared statement; finalized when destroyed. Values are only ever bound, never spliced into SQL.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement, QString sql);
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    // Parameters are numbered from 1 (the "?1" of the statement).
    SqliteStatement& bind(int index, const QString& value);
    SqliteStatement& bind(int index, qint64 value);
    SqliteStatement& bind(int index, std::optional<qint64> value);
    SqliteStatement& bindNull(int index);

    // True when a row is ready, false when the statement is done; a failure carries the database's error.
    Result<bool> step();
    VoidResult reset();

    int columnCount() const;
    QString columnName(int column) const;
    int columnType(int column) const; // SQLITE_INTEGER, SQLITE_TEXT, SQLITE_NULL, ...
    QString columnText(int column) const;
    qint64 columnInt64(int column) const;

    const QString& sql() const { return m_sql; }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    QString m_sql;
    QString m_bindError;
};

class SqliteSession {
public:
    SqliteSession(QString path, std::shared_ptr<TableChangeNotifier> notifier);
    SqliteSession(const SqliteSession&) = delete;
    SqliteSession& operator=(const SqliteSession&) = delete;
    ~SqliteSession();

    using CreateSchema = std::function<VoidResult(SqliteSession&)>;

    // Opens the file (creating it and its folder when missing) and brings it to `version`: a new
    // file gets `create`, an older one runs `migrations` in order. Each step is one transaction, so
    // a failure leaves the file as it was. Opening an open session does nothing.
    VoidResult open(int version, const CreateSchema& create, const QList<Migration>& migrations);
    bool isOpen() const { return m_db != nullptr; }
    void close();

    Result<SqliteStatement> prepare(const QString& sql);
    // Runs SQL without outside values (schema statements, pragmas, transaction control).
    VoidResult exec(const QString& sql);
    Result<int> userVersion();

    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;
    // Tells every live query of the connection that `table` changed.
    void announce(const QString& table);

    const QString& path() const { return m_path; }
    QString lastError() const;

private:
    VoidResult inTransaction(const std::function<VoidResult()>& work);
    VoidResult migrate(int from, int to, const QList<Migration>& migrations);

    QString m_path;
    std::shared_ptr<TableChangeNotifier> m_notifier;
    sqlite3* m_db = nullptr;
};
