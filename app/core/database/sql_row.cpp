/*
 * Maps the column names of a result to indexes once, then serves typed reads of the statement's
 * current row. A read resolves the name, checks the stored type and only then fetches the value.
 * The statement is held by reference, so it must outlive this object.
 */
#include "core/database/sql_row.h"

#include <sqlite3.h>

SqlRow::SqlRow(const SqliteStatement& statement) : m_statement(statement)
{
    // If two result columns share a name, the later one wins.
    for (int i = 0; i < statement.columnCount(); ++i)
        m_columns.insert(statement.columnName(i), i);
}

void SqlRow::fail(const QString& message)
{
    // Later errors are ignored, so the message names the first field that went wrong.
    if (m_error.isEmpty())
        m_error = message;
}

int SqlRow::indexOf(const QString& column)
{
    const int index = m_columns.value(column, -1);
    if (index < 0)
        fail(QStringLiteral("Column '%1' is missing from the result of '%2'").arg(column, m_statement.sql()));
    return index;
}

QString SqlRow::text(const QString& column)
{
    const int index = indexOf(column);
    if (index < 0)
        return {};
    // The type is checked before the text is fetched, because a fetch may convert the value and
    // make SQLite's type answer undefined. NULL is refused as well.
    if (m_statement.columnType(index) != SQLITE_TEXT) {
        fail(QStringLiteral("Column '%1' is not a text").arg(column));
        return {};
    }
    return m_statement.columnText(index);
}

qint64 SqlRow::integer(const QString& column)
{
    const int index = indexOf(column);
    if (index < 0)
        return 0;
    if (m_statement.columnType(index) != SQLITE_INTEGER) {
        fail(QStringLiteral("Column '%1' is not an integer").arg(column));
        return 0;
    }
    return m_statement.columnInt64(index);
}

std::optional<qint64> SqlRow::optionalInteger(const QString& column)
{
    const int index = indexOf(column);
    if (index < 0)
        return std::nullopt;
    // NULL is a valid value here, unlike in integer(). A nullopt caused by an error differs from
    // it only through failed().
    switch (m_statement.columnType(index)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return m_statement.columnInt64(index);
    default:
        fail(QStringLiteral("Column '%1' is neither an integer nor null").arg(column));
        return std::nullopt;
    }
}
