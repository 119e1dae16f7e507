#pragma once
// Whether the room is one of the user's local favourites.

#include "features/chat/domain/repository/chat_repo.h"

#include <QtCore/QFuture>

#include <memory>

class IsFavRoomUseCase {
public:
    explicit IsFavRoomUseCase(std::shared_ptr<ChatRepo> repo) : m_repo(std::move(repo)) {}

    QFuture<Result<bool>> operator()(const QString& roomId) const
    {
        return m_repo->isRoomFav(roomId);
    }

private:
    std::shared_ptr<ChatRepo> m_repo;
};
