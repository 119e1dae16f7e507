/*
 * Unwraps the fetcher's answers into Results: a GlobalFetchException becomes a failure value,
 * while a GlobalReadError stays in the future for the caller to catch.
 */
#pragma once
// GlobalRepository over a GlobalFetcher.

#include "features/welcome/global_fetcher.h"
#include "features/welcome/global_repository.h"

#include <memory>

class GlobalRepositoryImpl : public GlobalRepository {
public:
    explicit GlobalRepositoryImpl(std::shared_ptr<GlobalFetcher> fetcher);

    QFuture<Result<RemoteAppInfoData>> getAppInfo() override;
    QFuture<Result<QList<RemoteEnterIconData>>> getEnterIcons() override;

private:
    std::shared_ptr<GlobalFetcher> m_fetcher;
};
