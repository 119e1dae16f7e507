/*
 * Fetches the room list and the terms over HTTP and turns the bodies into results. Both calls
 * build on fetchUrl, which settles transport and status, then chain a static reader that starts
 * with decodeObject. A failure at one step skips the later ones, and its text travels on
 * unchanged.
 */
#include "features/home/data/remote/room_api_fetcher_impl.h"

#include "features/home/data/models/countries_list_response.h"

#include "core/constants/api_url.h"

#include "http_client.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonParseError>
#include <QtCore/QLocale>

namespace lobby {

// The last reference may go while one of the client's own callbacks is running; deleteLater puts
// the deletion off to the event loop, where a plain delete would destroy the client under that
// callback.
RoomApiFetcherImpl::RoomApiFetcherImpl()
    : m_client(new HttpClient, [](HttpClient* client) { client->deleteLater(); })
{
}

RoomApiFetcherImpl::~RoomApiFetcherImpl() = default;

QFuture<Result<QByteArray>> RoomApiFetcherImpl::fetchUrl(const QUrl& address)
{
    HttpRequest request = HttpRequest::get(address);
    request.header("Content-Type", "application/json");
    std::shared_ptr<HttpClient> client = m_client;
    HttpClient* context = client.get();
    // The captured copy of the pointer keeps the client alive until the answer is handled. The raw
    // pointer is the context, so the handler runs in the client's thread.
    return context->send(std::move(request)).then(context, [client](const HttpResponse& response) {
        // Status 0 comes first because here response.error is added to the text; another status,
        // such as 404 or 204, gives the bare kRequestError.
        if (response.status == 0)
            return Result<QByteArray>::failure(kRequestError + QStringLiteral(": ") + response.error);
        if (response.status != 200)
            return Result<QByteArray>::failure(kRequestError);
        return Result<QByteArray>::success(response.body);
    });
}

QFuture<Result<QList<CountryPtr>>> RoomApiFetcherImpl::getGroups()
{
    return fetchUrl(ApiUrl::endpoint(QStringLiteral("/room/all"))).then([](const Result<QByteArray>& body) {
        if (body.isFailure())
            return Result<QList<CountryPtr>>::failure(body.error());
        return readGroups(body.value());
    });
}

QFuture<Result<QString>> RoomApiFetcherImpl::getTerms()
{
    return fetchUrl(ApiUrl::endpoint(QStringLiteral("/pages/terms"))).then([](const Result<QByteArray>& body) {
        if (body.isFailure())
            return Result<QString>::failure(body.error());
        return readTerms(body.value());
    });
}

Result<QJsonObject> RoomApiFetcherImpl::decodeObject(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return Result<QJsonObject>::failure(QStringLiteral("the answer is not JSON: ") + error.errorString());
    // A body such as [] parses without an error, so the top level is checked apart.
    if (!doc.isObject())
        return Result<QJsonObject>::failure(QStringLiteral("the answer is not a JSON object"));
    return Result<QJsonObject>::success(doc.object());
}

Result<QList<CountryPtr>> RoomApiFetcherImpl::readGroups(const QByteArray& body)
{
    const Result<QJsonObject> object = decodeObject(body);
    if (object.isFailure())
        return Result<QList<CountryPtr>>::failure(object.error());
    const Result<CountriesListResponse> answer = CountriesListResponse::tryFromJson(object.value());
    if (answer.isFailure())
        return Result<QList<CountryPtr>>::failure(answer.error());
    // An answer of {"ok":true} passes the strict read and fails here, while an empty "data" list
    // is a success with no groups.
    if (!answer.value().data)
        return Result<QList<CountryPtr>>::failure(QStringLiteral("the room list has no \"data\""));
    return Result<QList<CountryPtr>>::success(*answer.value().data);
}

Result<QString> RoomApiFetcherImpl::readTerms(const QByteArray& body)
{
    const Result<QJsonObject> object = decodeObject(body);
    if (object.isFailure())
        return Result<QString>::failure(object.error());
    // A missing key gives Undefined, which ends like an explicit null at the last line: a success
    // with the text "null", not a failure.
    const QJsonValue data = object.value().value(QStringLiteral("data"));
    switch (data.type()) {
    case QJsonValue::String:
        return Result<QString>::success(data.toString());
    case QJsonValue::Double:
        // Gives the shortest digits that read back as the same number: 0.1234567 stays as it is,
        // where six digits would give 0.123457.
        return Result<QString>::success(QString::number(data.toDouble(), 'g', QLocale::FloatingPointShortest));
    case QJsonValue::Bool:
        return Result<QString>::success(data.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    case QJsonValue::Object:
        return Result<QString>::success(QString::fromUtf8(QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact)));
    case QJsonValue::Array:
        return Result<QString>::success(QString::fromUtf8(QJsonDocument(data.toArray()).toJson(QJsonDocument::Compact)));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return Result<QString>::success(QStringLiteral("null"));
}

} // namespace lobby
