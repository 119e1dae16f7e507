#pragma once
// Reads the current row of a statement into a record by column name, with strict types: a text
// column must hold a text, an integer column an integer. The first mismatch is kept as the error,
// and later reads give defaults, so a record is read field by field and checked once.

#include "core/database/sqlite_session.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <optional>

class SqlRow {
public:
    explicit SqlRow(const SqliteStatement& statement);

    QString text(const QString& column);
    qint64 integer(const QString& column);
    std::optional<qint64> optionalInteger(const QString& column);

    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }

private:
    int indexOf(const QString& column);
    void fail(const QString& message);

    const SqliteStatement& m_statement;
    QHash<QString, int> m_columns;
    QString m_error;
};
