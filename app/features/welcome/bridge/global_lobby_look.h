#pragma once
// The lobby's view of the server-driven look: the kept app info, and reloads through the global
// repository that replace the kept values only on success.

#include "features/home/domain/repository/lobby_look.h"
#include "features/welcome/global_repository.h"

#include <memory>

class GlobalLobbyLook : public lobby::LobbyLook {
public:
    explicit GlobalLobbyLook(std::shared_ptr<GlobalRepository> repository);

    QJsonObject appInfo() const override;
    // Replaced on success; Failed on the repository's failure side; Unreadable when the answer
    // did not have the expected shape.
    QFuture<Reload> reloadAppInfo() override;
    QFuture<Reload> reloadEnterIcons() override;

private:
    std::shared_ptr<GlobalRepository> m_repository;
};
