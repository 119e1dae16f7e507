/*
 * Unpacks the request model into the repository call and returns its future untouched. The
 * arguments go by position, so the order key, token, rid has to stay as it is.
 */
#pragma once
// The messages of one private chat (the answer's "msgs").

#include "features/chat/domain/repository/chat_repo.h"
#include "features/chat/domain/models/get_user_private_msg_model.h"

#include <QtCore/QFuture>

#include <memory>

class GetUserPrivateChatMsgUseCase {
public:
    explicit GetUserPrivateChatMsgUseCase(std::shared_ptr<ChatRepo> repo) : m_repo(std::move(repo)) {}

    QFuture<Result<QJsonObject>> operator()(const GetUserPrivateMsgModel& model) const
    {
        return m_repo->getUserPrivateMsg(model.key, model.token, model.rid);
    }

private:
    std::shared_ptr<ChatRepo> m_repo;
};
