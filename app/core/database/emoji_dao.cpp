#include "core/database/emoji_dao.h"

#include "core/database/sql_query.h"
#include "core/database/sqlite_connection.h"

namespace {

const QString kTable = QStringLiteral("Emoji");
const QString kSelectAll = QStringLiteral("SELECT * FROM Emoji");
const QString kInsert = QStringLiteral("INSERT OR ABORT INTO `Emoji` (`name`,`order`) VALUES (?1,?2)");
const QString kDelete = QStringLiteral("DELETE FROM `Emoji` WHERE `name` = ?1");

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
    return LiveQuery<QList<Emoji>>(m_connection, kTable, [](SqliteSession& session) {
        return sql::queryList<Emoji>(session, kSelectAll, sql::noParameters(), readEmoji);
    });
}

QFuture<VoidResult> EmojiDao::insertEmoji(const Emoji& emoji) const
{
    return m_connection->run([emoji](SqliteSession& session) {
        return sql::write(session, kTable, kInsert,
                          [&](SqliteStatement& s) { s.bind(1, emoji.name).bind(2, emoji.order); });
    });
}

QFuture<VoidResult> EmojiDao::deleteEmoji(const Emoji& emoji) const
{
    return m_connection->run([name = emoji.name](SqliteSession& session) {
        return sql::write(session, kTable, kDelete, [&](SqliteStatement& s) { s.bind(1, name); });
    });
}
