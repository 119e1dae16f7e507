#pragma once
// Opens a private chat; the server's refusal comes back as its answer map, not as a failure.

#include "features/chat/domain/repository/chat_repo.h"
#include "features/chat/domain/models/create_private_chat_model.h"

#include <QtCore/QFuture>

#include <memory>

class CreatePrivateChatUSeCase {
public:
    explicit CreatePrivateChatUSeCase(std::shared_ptr<ChatRepo> repo) : m_repo(std::move(repo)) {}

    QFuture<Result<QJsonObject>> operator()(const CreatePrivateChatModel& model) const
    {
        return m_repo->privateChat(model.token, model.rid, model.userId);
    }

private:
    std::shared_ptr<ChatRepo> m_repo;
};
