#pragma once
// Sends a supervisor's command; false when the server refused it.

#include "features/chat/domain/repository/chat_repo.h"

#include <QtCore/QFuture>

#include <memory>

class AdminCommandsUseCase {
public:
    explicit AdminCommandsUseCase(std::shared_ptr<ChatRepo> repo) : m_repo(std::move(repo)) {}

    QFuture<Result<bool>> operator()(const AdminCommands& command) const
    {
        return m_repo->adminCommands(command);
    }

private:
    std::shared_ptr<ChatRepo> m_repo;
};
