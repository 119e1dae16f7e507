#include "core/database/sqlite_session.h"

#include "core/database/table_change_notifier.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <sqlite3.h>

#include <utility>

namespace {

// With a handle, the message and extended code come from its latest error and the argument is not
// used. A broken unique constraint, for example, reports code 2067 rather than the general 19.
QString errorText(sqlite3* db, int code)
{
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    return QStringLiteral("%1 (code %2)").arg(message).arg(db ? sqlite3_extended_errcode(db) : code);
}

// Another process of the application (a second window) may hold a write lock for a moment.
constexpr int kBusyTimeoutMs = 5000;

} // namespace

// ---- SqliteStatement --------------------------------------------------------------------------

SqliteStatement::SqliteStatement(sqlite3* db, sqlite3_stmt* statement, QString sql)
    : m_db(db), m_statement(statement), m_sql(std::move(sql))
{
}

// The source is left with null handles, so its destructor finalizes nothing. A pending bind error
// moves along and still surfaces at the next step.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)),
      m_statement(std::exchange(other.m_statement, nullptr)),
      m_sql(std::move(other.m_sql)),
      m_bindError(std::move(other.m_bindError))
{
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept
{
    // The statement held so far is finalized first or it would leak. The self check keeps an
    // object from finalizing the statement it is about to keep.
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_db = std::exchange(other.m_db, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_sql = std::move(other.m_sql);
        m_bindError = std::move(other.m_bindError);
    }
    return *this;
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

SqliteStatement& SqliteStatement::bind(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 dies when this method returns. An
    // empty string is stored as empty text, not as NULL, which SqlRow::text would refuse.
    // Parameter indexes start at 1.
    const int rc = sqlite3_bind_text64(m_statement, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK && m_bindError.isEmpty())
        m_bindError = errorText(m_db, rc);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(m_statement, index, sqlite3_int64(value));
    if (rc != SQLITE_OK && m_bindError.isEmpty())
        m_bindError = errorText(m_db, rc);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::optional<qint64> value)
{
    return value ? bind(index, *value) : bindNull(index);
}

SqliteStatement& SqliteStatement::bindNull(int index)
{
    const int rc = sqlite3_bind_null(m_statement, index);
    if (rc != SQLITE_OK && m_bindError.isEmpty())
        m_bindError = errorText(m_db, rc);
    return *this;
}

Result<bool> SqliteStatement::step()
{
    // Bind calls can be chained because their first error waits here. Without this check the
    // statement would run with the unbound parameter as NULL.
    if (!m_bindError.isEmpty())
        return Result<bool>::failure(m_bindError);
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return Result<bool>::success(true);
    // False means the statement has finished: a query has no more rows, or a write is done.
    if (rc == SQLITE_DONE)
        return Result<bool>::success(false);
    return Result<bool>::failure(errorText(m_db, rc));
}

VoidResult SqliteStatement::reset()
{
    // SQLite repeats the error of the last failed step here, so a failure need not be new. Bound
    // values stay, and so does m_bindError.
    const int rc = sqlite3_reset(m_statement);
    if (rc != SQLITE_OK)
        return VoidResult::failure(errorText(m_db, rc));
    return VoidResult::success({});
}

int SqliteStatement::columnCount() const { return sqlite3_column_count(m_statement); }

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

int SqliteStatement::columnType(int column) const { return sqlite3_column_type(m_statement, column); }

QString SqliteStatement::columnText(int column) const
{
    // The text is fetched before its byte count, so the count belongs to the UTF-8 form. SQLite
    // owns the buffer, and fromUtf8 copies it before a later step can invalidate it. Column
    // indexes start at 0.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column));
}

qint64 SqliteStatement::columnInt64(int column) const { return sqlite3_column_int64(m_statement, column); }

// ---- SqliteSession ----------------------------------------------------------------------------

SqliteSession::SqliteSession(QString path, std::shared_ptr<TableChangeNotifier> notifier)
    : m_path(std::move(path)), m_notifier(std::move(notifier))
{
}

SqliteSession::~SqliteSession()
{
    close();
}

void SqliteSession::close()
{
    if (m_db) {
        // Statements are RAII objects that never outlive a job, so nothing is left to finalize.
        sqlite3_close_v2(m_db);
        // Makes a second close harmless and lets open start afresh after a failure.
        m_db = nullptr;
    }
}

QString SqliteSession::lastError() const
{
    return m_db ? errorText(m_db, sqlite3_errcode(m_db)) : QStringLiteral("database is not open");
}

// Any failure after the handle is stored closes it again, so the session ends up either ready for
// use or not open at all.
VoidResult SqliteSession::open(int version, const CreateSchema& create, const QList<Migration>& migrations)
{
    // An open session is kept as it is; the version and steps passed are not looked at again.
    if (m_db)
        return VoidResult::success({});

    const QFileInfo file(m_path);
    if (!QDir().mkpath(file.absolutePath()))
        return VoidResult::failure(QStringLiteral("Could not create the database folder %1").arg(file.absolutePath()));

    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                   nullptr);
    // SQLite usually hands back a handle even when opening fails. It holds the error text, so the
    // text is read before the handle is closed.
    if (rc != SQLITE_OK) {
        const QString error = errorText(db, rc);
        sqlite3_close_v2(db);
        return VoidResult::failure(QStringLiteral("Could not open the database %1: %2").arg(m_path, error));
    }
    m_db = db;
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);

    auto fail = [this](const QString& error) {
        close();
        return VoidResult::failure(QStringLiteral("Could not open the database %1: %2").arg(m_path, error));
    };

    // Configuration on every open. secure_delete overwrites removed rows, so a replaced password
    // value does not linger in free pages of the file.
    for (const char* pragma : {"PRAGMA foreign_keys = ON", "PRAGMA secure_delete = ON"}) {
        // These must run before the upgrade below, because SQLite ignores a foreign_keys change
        // inside a transaction.
        const VoidResult configured = exec(QString::fromLatin1(pragma));
        if (configured.isFailure())
            return fail(configured.error());
    }

    // The first read of the file: a file that is not a database fails here.
    const Result<int> stored = userVersion();
    if (stored.isFailure())
        return fail(stored.error());
    const int current = stored.value();

    // A file at version 5 opened by a build at version 4 is refused before any schema work.
    if (current > version)
        return fail(QStringLiteral("the file has schema version %1, newer than version %2 of this build")
                        .arg(current)
                        .arg(version));

    if (current < version) {
        const VoidResult upgraded = inTransaction([&]() -> VoidResult {
            // SQLite reports version 0 for a file that never had one set, so create builds the
            // full schema and no migration runs. The version is written in the same transaction,
            // so a failed step undoes the schema and the number together.
            const VoidResult done = current == 0 ? create(*this) : migrate(current, version, migrations);
            if (done.isFailure())
                return done;
            // The version is our own integer; pragmas take no bound parameters.
            return exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
        });
        if (upgraded.isFailure())
            return fail(upgraded.error());
    }
    return VoidResult::success({});
}

// Walks from one version to the other, each round taking the longest step that starts at the
// current version and does not pass the target. With steps 1 to 2, 1 to 3 and 3 to 4, going from 1
// to 4 runs 1 to 3, then 3 to 4. A choice is not revisited, so a step ending short of the target
// needs another that starts there.
VoidResult SqliteSession::migrate(int from, int to, const QList<Migration>& migrations)
{
    int current = from;
    while (current < to) {
        const Migration* next = nullptr;
        for (const Migration& m : migrations) {
            // Requiring endVersion above current guarantees progress, so the loop ends. Of two
            // equally long steps, the first in the list is taken.
            if (m.startVersion == current && m.endVersion > current && m.endVersion <= to && m.migrate
                && (!next || m.endVersion > next->endVersion))
                next = &m;
        }
        if (!next)
            return VoidResult::failure(QStringLiteral("no migration from schema version %1 to %2").arg(current).arg(to));
        const VoidResult step = next->migrate(*this);
        if (step.isFailure())
            return step;
        current = next->endVersion;
    }
    return VoidResult::success({});
}

VoidResult SqliteSession::inTransaction(const std::function<VoidResult()>& work)
{
    // IMMEDIATE takes the write lock up front, waiting up to the busy timeout, instead of failing
    // halfway through the work. SQLite does not nest transactions, so the work must not call
    // inTransaction itself.
    const VoidResult began = exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (began.isFailure())
        return began;
    VoidResult result = work();
    if (result.isSuccess())
        result = exec(QStringLiteral("COMMIT"));
    // Also reached when COMMIT fails, which can leave the transaction open. The outcome of
    // ROLLBACK is dropped so that the caller gets the original error.
    if (result.isFailure())
        exec(QStringLiteral("ROLLBACK"));
    return result;
}

Result<SqliteStatement> SqliteSession::prepare(const QString& sql)
{
    if (!m_db)
        return Result<SqliteStatement>::failure(QStringLiteral("database is not open"));
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    // Only the first statement in the text is compiled; SQL with several statements belongs in
    // exec.
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        return Result<SqliteStatement>::failure(errorText(m_db, rc));
    }
    // The wrapper now owns the compiled statement and must be destroyed before the session closes.
    return Result<SqliteStatement>::success(SqliteStatement(m_db, statement, sql));
}

VoidResult SqliteSession::exec(const QString& sql)
{
    if (!m_db)
        return VoidResult::failure(QStringLiteral("database is not open"));
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return VoidResult::failure(errorText(m_db, rc));
    return VoidResult::success({});
}

Result<int> SqliteSession::userVersion()
{
    Result<SqliteStatement> prepared = prepare(QStringLiteral("PRAGMA user_version"));
    if (prepared.isFailure())
        return Result<int>::failure(prepared.error());
    SqliteStatement& statement = prepared.value();
    const Result<bool> row = statement.step();
    if (row.isFailure())
        return Result<int>::failure(row.error());
    if (!row.value())
        return Result<int>::failure(QStringLiteral("the schema version could not be read"));
    return Result<int>::success(int(statement.columnInt64(0)));
}

// Counts the rows of the latest completed INSERT, UPDATE or DELETE; other statements do not reset
// it. It is therefore meaningful only right after a write, which is where sql::write reads it.
int SqliteSession::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

// A LiveQuery answers by posting its query as a new job, so the query does not run inside the
// write that announced the table.
void SqliteSession::announce(const QString& table)
{
    if (m_notifier)
        m_notifier->announce(table);
}
