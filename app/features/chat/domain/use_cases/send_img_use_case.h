#pragma once
// Uploads a picture message; the value is the stored picture's path. A failed upload is a failure result.

#include "features/chat/domain/repository/chat_repo.h"
#include "features/chat/domain/models/send_img_model.h"

#include <QtCore/QFuture>

#include <memory>

class SendImgUseCase {
public:
    explicit SendImgUseCase(std::shared_ptr<ChatRepo> repo) : m_repo(std::move(repo)) {}

    QFuture<Result<QString>> operator()(const SendImgModel& model) const
    {
        return m_repo->sendImage(model.chatId, model.file, model.isPrivate, model.key, model.style, model.token, model.user);
    }

private:
    std::shared_ptr<ChatRepo> m_repo;
};
