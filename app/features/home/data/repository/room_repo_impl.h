/*
 * Forwards both lobby requests to a shared fetcher and hands back its futures untouched, so
 * results and failure texts arrive as fetched.
 */
#pragma once
// RoomRepo over a RoomApiFetcher.

#include "features/home/data/remote/room_api_fetcher.h"
#include "features/home/domain/repository/room_repo.h"

#include <memory>

namespace lobby {

class RoomRepoImpl final : public RoomRepo {
public:
    // The fetcher must not be null: both calls dereference it.
    explicit RoomRepoImpl(std::shared_ptr<RoomApiFetcher> fetcher) : m_fetcher(std::move(fetcher)) {}

    QFuture<Result<QList<CountryPtr>>> getCountries() override { return m_fetcher->getGroups(); }
    QFuture<Result<QString>> getTerms() override { return m_fetcher->getTerms(); }

private:
    std::shared_ptr<RoomApiFetcher> m_fetcher;
};

} // namespace lobby
