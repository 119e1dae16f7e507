#pragma once
// RoomApiFetcher over HTTP on the REST base.

#include "features/home/data/remote/room_api_fetcher.h"

#include <QtCore/QJsonObject>

#include <memory>

class HttpClient;

namespace lobby {

class RoomApiFetcherImpl final : public RoomApiFetcher {
public:
    static inline const QString kRequestError = QStringLiteral("error in request");

    RoomApiFetcherImpl();
    ~RoomApiFetcherImpl() override;

    QFuture<Result<QByteArray>> fetchUrl(const QUrl& address) override;
    QFuture<Result<QList<CountryPtr>>> getGroups() override;
    QFuture<Result<QString>> getTerms() override;

    // The body as a JSON object, or why it is not one.
    static Result<QJsonObject> decodeObject(const QByteArray& body);
    // The groups of a "/room/all" body.
    static Result<QList<CountryPtr>> readGroups(const QByteArray& body);
    // The text form of a "/pages/terms" body's "data".
    static Result<QString> readTerms(const QByteArray& body);

private:
    // Released by the last request still waiting, so a call may outlive its fetcher.
    std::shared_ptr<HttpClient> m_client;
};

} // namespace lobby
