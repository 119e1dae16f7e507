/*
 * Fetches a body over HTTP, parses it to a JSON map and reads that map into the typed answer, as a
 * chain of future continuations. An exception thrown at one step skips the later ones and becomes
 * the future's exception, so the type thrown here decides what the repository makes of it.
 */
#include "features/welcome/global_fetcher_impl.h"

#include "core/constants/api_url.h"

#include "http_client.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonParseError>

namespace {

template <typename Answer> Answer readAnswer(const QString& body)
{
    // decodeObject may throw either exception type itself; a map that parses but has a wrong field
    // becomes a GlobalReadError here.
    const Result<Answer> read = Answer::tryFromJson(GlobalFetcherImpl::decodeObject(body));
    if (read.isFailure())
        throw GlobalReadError(read.error());
    return read.value();
}

} // namespace

GlobalFetcherImpl::GlobalFetcherImpl()
    : m_client(std::make_shared<HttpClient>())
{
}

GlobalFetcherImpl::~GlobalFetcherImpl() = default;

QFuture<QString> GlobalFetcherImpl::fetchUrl(const QString& address)
{
    // The client stays alive with the request even when this fetcher goes first.
    return m_client->send(HttpRequest::get(QUrl(address))).then([client = m_client](const HttpResponse& response) {
        // Status 0 stands for no HTTP answer at all, so it is tested before the general status
        // check, which would hide the transport's error text.
        if (response.status == 0)
            throw GlobalFetchException(response.error.isEmpty() ? QStringLiteral("no answer") : response.error);
        if (response.status != 200)
            throw GlobalFetchException(QStringLiteral("error in request"));
        return QString::fromUtf8(response.body);
    });
}

QFuture<RemoteAppInfo> GlobalFetcherImpl::getAppInfo()
{
    return fetchUrl(ApiUrl::endpoint(QStringLiteral("/global/app-info")).toString()).then([](const QString& body) {
        return readAnswer<RemoteAppInfo>(body);
    });
}

QFuture<RemoteEnterIcon> GlobalFetcherImpl::getEnterIcons()
{
    return fetchUrl(ApiUrl::endpoint(QStringLiteral("/global/enter-icons")).toString()).then([](const QString& body) {
        return readAnswer<RemoteEnterIcon>(body);
    });
}

QJsonObject GlobalFetcherImpl::decodeObject(const QString& body)
{
    const QByteArray bytes = body.toUtf8();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError) {
        if (doc.isObject())
            return doc.object();
        throw GlobalReadError(QStringLiteral("the answer is not a map"));
    }
    // A document holds only maps and lists; a bare value (a number, a text) is still JSON.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + bytes + "]");
    // Wrapping tells a bare value from broken text: 5 becomes [5], one element, so it is JSON of
    // the wrong kind. An empty body gives [] and 1,2 gives two elements, so both fall through to
    // the not-JSON failure.
    if (wrapped.isArray() && wrapped.array().size() == 1)
        throw GlobalReadError(QStringLiteral("the answer is not a map"));
    throw GlobalFetchException(QStringLiteral("the answer is not JSON: ") + error.errorString());
}
