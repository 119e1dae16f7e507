#pragma once
// Changes the password of the room's meeting; false when the server did not take it.

#include "features/chat/domain/repository/chat_repo.h"

#include <QtCore/QFuture>

#include <memory>

class ChangeRoomMeetingPassword {
public:
    explicit ChangeRoomMeetingPassword(std::shared_ptr<ChatRepo> repo) : m_repo(std::move(repo)) {}

    QFuture<Result<bool>> operator()(const QString& roomId, const QString& password, const QString& token) const
    {
        return m_repo->changeMeetingRoomPassword(roomId, password, token);
    }

private:
    std::shared_ptr<ChatRepo> m_repo;
};
