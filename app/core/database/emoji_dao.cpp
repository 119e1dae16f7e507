/*
 * Reads, adds and removes favourite emoji as jobs on the shared connection. Reads go through a
 * live query tied to the table name, and both writes pass the same name to sql::write, which links
 * a change to the queries that must run again.
 */
#include "core/database/emoji_dao.h"

#include "core/database/sql_query.h"
#include "core/database/sqlite_connection.h"

namespace {

const QString kEmojiTable = QStringLiteral("Emoji");
const QString kEmojiSelectAll = QStringLiteral("SELECT * FROM Emoji");
// ABORT makes a repeated name fail instead of replacing the row. The backquotes are needed because
// "order" is an SQL keyword.
const QString kEmojiInsert = QStringLiteral("INSERT OR ABORT INTO `Emoji` (`name`,`order`) VALUES (?1,?2)");
const QString kEmojiDelete = QStringLiteral("DELETE FROM `Emoji` WHERE `name` = ?1");

Emoji readEmoji(SqlRow& row)
{
    Emoji emoji;
    emoji.name = row.text(QStringLiteral("name"));
    emoji.order = row.integer(QStringLiteral("order"));
    return emoji;
}

} // namespace

EmojiDao::EmojiDao(std::shared_ptr<SqliteConnection> connection) : m_connection(std::move(connection)) {}

LiveQuery<QList<Emoji>> EmojiDao::getFavEmojis() const
{
    return LiveQuery<QList<Emoji>>(m_connection, kEmojiTable, [](SqliteSession& session) {
        return sql::queryList<Emoji>(session, kEmojiSelectAll, sql::noParameters(), readEmoji);
    });
}

QFuture<VoidResult> EmojiDao::insertEmoji(const Emoji& emoji) const
{
    // The emoji is captured by value because the job can run after the caller's reference has
    // ended.
    return m_connection->run([emoji](SqliteSession& session) {
        return sql::write(session, kEmojiTable, kEmojiInsert,
                          [&](SqliteStatement& s) { s.bind(1, emoji.name).bind(2, emoji.order); });
    });
}

QFuture<VoidResult> EmojiDao::deleteEmoji(const Emoji& emoji) const
{
    // The name is the primary key, so it alone selects the row; the count in the given emoji plays
    // no part.
    return m_connection->run([name = emoji.name](SqliteSession& session) {
        return sql::write(session, kEmojiTable, kEmojiDelete, [&](SqliteStatement& s) { s.bind(1, name); });
    });
}
