#pragma once
// The server's information on one user of a room, for bubbles and user dialogs.

#include "features/chat/domain/repository/chat_repo.h"
#include "features/chat/domain/models/get_user_info_model.h"

#include <QtCore/QFuture>

#include <memory>

class GetUserInfoUseCase {
public:
    explicit GetUserInfoUseCase(std::shared_ptr<ChatRepo> repo) : m_repo(std::move(repo)) {}

    QFuture<Result<QJsonObject>> operator()(const GetUserInfoModel& model) const
    {
        return m_repo->getUserInfo(model.key, model.token, model.rid);
    }

private:
    std::shared_ptr<ChatRepo> m_repo;
};
