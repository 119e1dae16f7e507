#pragma once
// The three shapes of statement the access objects run on the worker: a list query, a query of
// one row or none, and a write that announces its table when it changed rows.

#include "core/database/sql_row.h"
#include "core/database/sqlite_session.h"

#include <QtCore/QList>

#include <optional>

namespace sql {

// bind(SqliteStatement&) binds the parameters; read(SqlRow&) -> T reads one row.
template <typename T, typename Bind, typename Read>
Result<QList<T>> queryList(SqliteSession& session, const QString& statementText, Bind&& bind, Read&& read)
{
    Result<SqliteStatement> prepared = session.prepare(statementText);
    if (prepared.isFailure())
        return Result<QList<T>>::failure(prepared.error());
    SqliteStatement& statement = prepared.value();
    bind(statement);
    QList<T> rows;
    for (;;) {
        const Result<bool> step = statement.step();
        if (step.isFailure())
            return Result<QList<T>>::failure(step.error());
        if (!step.value())
            return Result<QList<T>>::success(std::move(rows));
        SqlRow row(statement);
        T record = read(row);
        if (row.failed())
            return Result<QList<T>>::failure(row.error());
        rows.append(std::move(record));
    }
}

template <typename T, typename Bind, typename Read>
Result<std::optional<T>> querySingle(SqliteSession& session, const QString& statementText, Bind&& bind, Read&& read)
{
    const Result<QList<T>> rows = queryList<T>(session, statementText, bind, read);
    if (rows.isFailure())
        return Result<std::optional<T>>::failure(rows.error());
    if (rows.value().size() > 1)
        return Result<std::optional<T>>::failure(
            QStringLiteral("Query returned more than one row for '%1'").arg(statementText));
    if (rows.value().isEmpty())
        return Result<std::optional<T>>::success(std::nullopt);
    return Result<std::optional<T>>::success(rows.value().first());
}

// Runs an INSERT, UPDATE or DELETE on `table`; announces the table when rows changed.
template <typename Bind>
VoidResult write(SqliteSession& session, const QString& table, const QString& statementText, Bind&& bind)
{
    Result<SqliteStatement> prepared = session.prepare(statementText);
    if (prepared.isFailure())
        return VoidResult::failure(prepared.error());
    SqliteStatement& statement = prepared.value();
    bind(statement);
    const Result<bool> step = statement.step();
    if (step.isFailure())
        return VoidResult::failure(step.error());
    if (session.changes() > 0)
        session.announce(table);
    return VoidResult::success({});
}

inline auto noParameters()
{
    return [](SqliteStatement&) {};
}

} // namespace sql
