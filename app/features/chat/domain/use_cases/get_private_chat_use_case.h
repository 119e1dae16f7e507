/*
 * Passes the room id and token to the shared ChatRepo and returns its future; the list is neither
 * filtered nor kept here.
 */
#pragma once
// The own user's private chats in a room.

#include "features/chat/domain/repository/chat_repo.h"

#include <QtCore/QFuture>

#include <memory>

class GetPrivateChatUseCase {
public:
    explicit GetPrivateChatUseCase(std::shared_ptr<ChatRepo> repo) : m_repo(std::move(repo)) {}

    QFuture<Result<QList<PrivateChatModel>>> operator()(const QString& roomId, const QString& token) const
    {
        return m_repo->getPrivateChat(roomId, token);
    }

private:
    std::shared_ptr<ChatRepo> m_repo;
};
