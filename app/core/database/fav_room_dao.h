#pragma once
// Access to "FavRoom": the user's favourite rooms. Every operation runs on the database worker.

#include "core/database/fav_room.h"
#include "core/database/live_query.h"
#include "core/functions/result.h"

#include <QtCore/QFuture>
#include <QtCore/QList>

#include <memory>
#include <optional>

class SqliteConnection;

class FavRoomDao {
public:
    explicit FavRoomDao(std::shared_ptr<SqliteConnection> connection);

    QFuture<Result<QList<FavRoom>>> getFavRooms() const;
    LiveQuery<QList<FavRoom>> watchFavRooms() const;
    QFuture<Result<std::optional<FavRoom>>> getFavRoomById(const QString& roomId) const;
    LiveQuery<std::optional<FavRoom>> watchFavRoomById(const QString& roomId) const;
    // Fails with the database's constraint error when the room id is already stored.
    QFuture<VoidResult> insertFavRoom(const FavRoom& room) const;
    QFuture<VoidResult> deleteFavRoom(const QString& roomId) const;

private:
    std::shared_ptr<SqliteConnection> m_connection;
};
