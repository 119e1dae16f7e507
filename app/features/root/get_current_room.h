#pragma once
// Reads the details of the current room kept by StoreCurrentRoom.

#include "core/functions/result.h"
#include "core/general_info/local_key_value_db.h"
#include "features/chat/data/models/room_details.h"

#include <QtCore/QFuture>

#include <memory>

class GetCurrentRoom {
public:
    explicit GetCurrentRoom(std::shared_ptr<LocalKeyValueDB> db) : m_db(std::move(db)) {}

    // Fails when no room is stored or the stored text is not a JSON map.
    QFuture<Result<RoomDetails>> operator()();

private:
    std::shared_ptr<LocalKeyValueDB> m_db;
};
