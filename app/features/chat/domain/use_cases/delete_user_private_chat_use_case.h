/*
 * Hands the chat key, token and room id unchanged to the shared ChatRepo and returns its future as
 * it is, so success or failure is the repository's verdict.
 */
#pragma once
// Deletes a private chat on the server.

#include "features/chat/domain/repository/chat_repo.h"

#include <QtCore/QFuture>

#include <memory>

class DeleteUserPrivateChatUseCase {
public:
    explicit DeleteUserPrivateChatUseCase(std::shared_ptr<ChatRepo> repo) : m_repo(std::move(repo)) {}

    QFuture<Result<QJsonObject>> operator()(const QString& chatKey, const QString& token, const QString& roomId) const
    {
        return m_repo->deleteUserPrivateChat(chatKey, token, roomId);
    }

private:
    std::shared_ptr<ChatRepo> m_repo;
};
