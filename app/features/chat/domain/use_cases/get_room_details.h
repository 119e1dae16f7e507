#pragma once
// The full settings of a room, for the room administration.

#include "features/chat/domain/repository/chat_repo.h"

#include <QtCore/QFuture>

#include <memory>

class GetRoomDetails {
public:
    explicit GetRoomDetails(std::shared_ptr<ChatRepo> repo) : m_repo(std::move(repo)) {}

    QFuture<Result<RoomDetails>> operator()(const QString& roomId, const QString& token) const
    {
        return m_repo->getRoomDetails(roomId, token);
    }

private:
    std::shared_ptr<ChatRepo> m_repo;
};
