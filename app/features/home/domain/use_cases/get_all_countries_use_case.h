#pragma once
// The lobby's groups of rooms from the server.

#include "features/home/domain/repository/room_repo.h"

#include <memory>

namespace lobby {

class GetAllCountriesUseCase {
public:
    explicit GetAllCountriesUseCase(std::shared_ptr<RoomRepo> repo) : m_repo(std::move(repo)) {}
    QFuture<Result<QList<CountryPtr>>> operator()() const { return m_repo->getCountries(); }

private:
    std::shared_ptr<RoomRepo> m_repo;
};

} // namespace lobby
