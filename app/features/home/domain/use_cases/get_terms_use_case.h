#pragma once
// The service's terms of use (HTML text) from the server.

#include "features/home/domain/repository/room_repo.h"

#include <memory>

namespace lobby {

class GetTermsUseCase {
public:
    explicit GetTermsUseCase(std::shared_ptr<RoomRepo> repo) : m_repo(std::move(repo)) {}
    QFuture<Result<QString>> operator()() const { return m_repo->getTerms(); }

private:
    std::shared_ptr<RoomRepo> m_repo;
};

} // namespace lobby
