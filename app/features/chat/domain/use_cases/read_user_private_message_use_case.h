/*
 * Keeps no state but the shared ChatRepo: a call unpacks the model's key, token and rid, in that
 * order, and returns the repository's future with the server's answer object.
 */
#pragma once
// Marks the partner's messages of the open private chat as read.

#include "features/chat/domain/repository/chat_repo.h"
#include "features/chat/domain/models/read_user_private_message_model.h"

#include <QtCore/QFuture>

#include <memory>

class ReadUserPrivateMessageUseCase {
public:
    explicit ReadUserPrivateMessageUseCase(std::shared_ptr<ChatRepo> repo) : m_repo(std::move(repo)) {}

    QFuture<Result<QJsonObject>> operator()(const ReadUserPrivateMessageModel& model) const
    {
        return m_repo->readUserPrivateMsg(model.key, model.token, model.rid);
    }

private:
    std::shared_ptr<ChatRepo> m_repo;
};
