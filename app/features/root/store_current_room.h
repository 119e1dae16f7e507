#pragma once
// Keeps the details of the current room in the protected store, as the JSON text of the record.

#include "core/functions/result.h"
#include "core/general_info/local_key_value_db.h"
#include "features/chat/data/models/room_details.h"

#include <QtCore/QFuture>

#include <memory>

class StoreCurrentRoom {
public:
    explicit StoreCurrentRoom(std::shared_ptr<LocalKeyValueDB> db) : m_db(std::move(db)) {}

    // Gives the same record back once stored.
    QFuture<Result<RoomDetails>> operator()(const RoomDetails& room);

private:
    std::shared_ptr<LocalKeyValueDB> m_db;
};
