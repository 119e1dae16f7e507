/*
 * Stores favourite rooms and offers each read in two forms, a one-time future and a live query.
 * Both forms share the helpers selectAll and selectById, so they give the same rows. Writes name
 * the FavRoom table to sql::write, the same name the live queries are registered under.
 */
#include "core/database/fav_room_dao.h"

#include "core/database/sql_query.h"
#include "core/database/sqlite_connection.h"

namespace {

const QString kFavRoomTable = QStringLiteral("FavRoom");
const QString kFavRoomSelectAll = QStringLiteral("SELECT * FROM FavRoom");
// The lookup goes by roomId, not by the row's own id, despite the constant's name.
const QString kSelectById = QStringLiteral("SELECT * FROM FavRoom WHERE roomId = ?1");
// A NULL id makes SQLite assign the next one. A roomId that is already stored breaks the unique
// index, and ABORT turns that into a failure.
const QString kFavRoomInsert = QStringLiteral("INSERT OR ABORT INTO `FavRoom` (`id`,`roomId`,`countryId`) VALUES (?1,?2,?3)");
const QString kDeleteById = QStringLiteral("DELETE FROM FavRoom WHERE roomId =?1");

FavRoom readFavRoom(SqlRow& row)
{
    FavRoom room;
    room.id = row.optionalInteger(QStringLiteral("id"));
    room.roomId = row.text(QStringLiteral("roomId"));
    room.countryId = row.text(QStringLiteral("countryId"));
    return room;
}

// Runs inside a connection job, since it needs the open session. The query has no ORDER BY, so
// callers must not rely on the order of the rows.
Result<QList<FavRoom>> selectAll(SqliteSession& session)
{
    return sql::queryList<FavRoom>(session, kFavRoomSelectAll, sql::noParameters(), readFavRoom);
}

// The unique index on roomId means that at most one row can match; the optional leaves room for
// none.
Result<std::optional<FavRoom>> selectById(SqliteSession& session, const QString& roomId)
{
    return sql::querySingle<FavRoom>(
        session, kSelectById, [&](SqliteStatement& s) { s.bind(1, roomId); }, readFavRoom);
}

} // namespace

FavRoomDao::FavRoomDao(std::shared_ptr<SqliteConnection> connection) : m_connection(std::move(connection)) {}

QFuture<Result<QList<FavRoom>>> FavRoomDao::getFavRooms() const
{
    return m_connection->run([](SqliteSession& session) { return selectAll(session); });
}

LiveQuery<QList<FavRoom>> FavRoomDao::watchFavRooms() const
{
    return LiveQuery<QList<FavRoom>>(m_connection, kFavRoomTable, [](SqliteSession& session) { return selectAll(session); });
}

QFuture<Result<std::optional<FavRoom>>> FavRoomDao::getFavRoomById(const QString& roomId) const
{
    // roomId is copied into the job, which may outlive the caller's text.
    return m_connection->run([roomId](SqliteSession& session) { return selectById(session, roomId); });
}

LiveQuery<std::optional<FavRoom>> FavRoomDao::watchFavRoomById(const QString& roomId) const
{
    // The query is registered for the whole table, so a change to another room's row runs it again
    // too.
    return LiveQuery<std::optional<FavRoom>>(m_connection, kFavRoomTable,
                                             [roomId](SqliteSession& session) { return selectById(session, roomId); });
}

QFuture<VoidResult> FavRoomDao::insertFavRoom(const FavRoom& room) const
{
    return m_connection->run([room](SqliteSession& session) {
        return sql::write(session, kFavRoomTable, kFavRoomInsert, [&](SqliteStatement& s) {
            // The bind positions must follow the ?1, ?2, ?3 order of the insert statement: id,
            // roomId, countryId.
            s.bind(1, room.id).bind(2, room.roomId).bind(3, room.countryId);
        });
    });
}

// Removes the row by roomId, so the caller needs no row id. In SQL, a delete that matches no row
// is not an error.
QFuture<VoidResult> FavRoomDao::deleteFavRoom(const QString& roomId) const
{
    return m_connection->run([roomId](SqliteSession& session) {
        return sql::write(session, kFavRoomTable, kDeleteById, [&](SqliteStatement& s) { s.bind(1, roomId); });
    });
}
