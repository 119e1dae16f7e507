#pragma once
// The favourites kept in the local table "FavRoom". Each call opens the local database through its
// builder and works on that instance, so the use cases need nothing at construction.

#include "features/home/data/models/set_fav_room_model.h"

#include "core/database/fav_room.h"
#include "core/functions/result.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>

namespace lobby {

// Every row of "FavRoom" in table order; prints "all FavRooms: " with them.
class GetAllRoomInFavUseCase {
public:
    QFuture<Result<QList<FavRoom>>> operator()() const;
};

// Whether "FavRoom" holds the room; a database error fails the call.
class IsFavRoomHomeUseCase {
public:
    QFuture<Result<bool>> operator()(const QString& roomId) const;
};

// Adds the room (true) when it is not a favourite, removes it (false) when it is. Two overlapping
// toggles of one room may both find no row: the second insert then fails on the unique room id.
class SetFavRoomUSeCase {
public:
    QFuture<Result<bool>> operator()(const SetFavRoomModel& model) const;
};

} // namespace lobby
