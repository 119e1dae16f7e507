#include "features/welcome/global_repository_impl.h"

namespace {

// The answer's data as the value; the fetch's exception as the failure side; an answer without
// data stays an exception of the future.
template <typename Answer> auto dataOf(QFuture<Answer> answer)
{
    using Value = typename decltype(Answer::data)::value_type;
    return answer
        .then([](const Answer& a) {
            if (!a.data)
                throw GlobalReadError(QStringLiteral("the answer has no \"data\""));
            return Result<Value>::success(*a.data);
        })
        .onFailed([](const GlobalFetchException& e) { return Result<Value>::failure(e.message()); });
}

} // namespace

GlobalRepositoryImpl::GlobalRepositoryImpl(std::shared_ptr<GlobalFetcher> fetcher)
    : m_fetcher(std::move(fetcher))
{
}

QFuture<Result<RemoteAppInfoData>> GlobalRepositoryImpl::getAppInfo()
{
    return dataOf(m_fetcher->getAppInfo());
}

QFuture<Result<QList<RemoteEnterIconData>>> GlobalRepositoryImpl::getEnterIcons()
{
    return dataOf(m_fetcher->getEnterIcons());
}
