#pragma once
// Stores a room's settings on the server.

#include "features/chat/domain/repository/chat_repo.h"

#include <QtCore/QFuture>
#include <QtCore/QJsonObject>

#include <memory>
#include <optional>

class SetRoomDetailsUseCase {
public:
    explicit SetRoomDetailsUseCase(std::shared_ptr<ChatRepo> repo) : m_repo(std::move(repo)) {}

    // The settings screen also hands over its picked file and deletion flag; the settings call
    // carries neither, so they do not change the request.
    QFuture<Result<bool>> operator()(const QJsonObject& info, const QString& rid, const QString& token,
                                     [[maybe_unused]] const std::optional<QString>& file = std::nullopt,
                                     [[maybe_unused]] bool isDeleted = false) const
    {
        return m_repo->setRoomDetails(info, rid, token);
    }

private:
    std::shared_ptr<ChatRepo> m_repo;
};
