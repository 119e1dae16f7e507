#pragma once
// GlobalFetcher over its own HTTP client, against the REST base of the system settings.

#include "features/welcome/global_fetcher.h"

#include <QtCore/QJsonObject>

#include <memory>

class HttpClient;

class GlobalFetcherImpl : public GlobalFetcher {
public:
    GlobalFetcherImpl();
    ~GlobalFetcherImpl() override;

    QFuture<QString> fetchUrl(const QString& address) override;
    QFuture<RemoteAppInfo> getAppInfo() override;
    QFuture<RemoteEnterIcon> getEnterIcons() override;

    // A body as a JSON map: GlobalFetchException when it is not JSON at all, GlobalReadError when
    // it is JSON of another kind.
    static QJsonObject decodeObject(const QString& body);

private:
    std::shared_ptr<HttpClient> m_client;
};
