#include "features/profile/profile_api.h"

#include "core/constants/api_url.h"
#include "core/functions/json_read.h"

#include "http_client.h"

#include <QtCore/QJsonDocument>

bool ProfileAnswer::accepted() const
{
    return status == 200 && isObject && body.value(QStringLiteral("ok")) != QJsonValue(false);
}

bool ProfileAnswer::confirmed() const { return status == 200 && isObject && body.value(QStringLiteral("ok")) == QJsonValue(true); }

QString ProfileAnswer::arabicMessage(const QString& fallback) const
{
    const QJsonValue msg = body.value(QStringLiteral("msg"));
    QString text = msg.isObject() ? json::toString(msg.toObject().value(QStringLiteral("ar"))) : json::toString(msg);
    if (text.trimmed().isEmpty())
        text = json::readString(body, QStringLiteral("msg_ar"));
    if (text.trimmed().isEmpty())
        text = json::readString(body, QStringLiteral("error"));
    return text.trimmed().isEmpty() ? fallback : text;
}

ProfileApi::ProfileApi(QString token, QString roomId, QObject* parent)
    : QObject(parent), m_token(std::move(token)), m_roomId(std::move(roomId)), m_http(std::make_unique<HttpClient>())
{
}

ProfileApi::~ProfileApi() = default;

QUrl ProfileApi::url(const QString& prefix, const QStringList& segments) { return ApiUrl::endpoint(prefix, segments); }

namespace {

ProfileAnswer classify(const HttpResponse& response)
{
    ProfileAnswer answer;
    answer.status = response.status;
    answer.timedOut = response.timedOut;
    answer.error = response.error;
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(response.body, &parseError);
    answer.isObject = parseError.error == QJsonParseError::NoError && doc.isObject();
    if (answer.isObject)
        answer.body = doc.object();
    return answer;
}

} // namespace

static HttpRequest withHeaders(HttpRequest request, const QString& token, const QString& roomId, int timeoutMs)
{
    request.header("token", token.toUtf8());
    request.header("room_id", roomId.toUtf8());
    request.connectTimeoutMs = timeoutMs;
    request.readTimeoutMs = timeoutMs;
    return request;
}

QFuture<ProfileAnswer> ProfileApi::get(const QUrl& url)
{
    HttpRequest request = HttpRequest::get(url);
    request.header("Content-Type", "application/json");
    return m_http->send(withHeaders(std::move(request), m_token, m_roomId, m_timeoutMs))
        .then(this, [](const HttpResponse& r) { return classify(r); });
}

QFuture<ProfileAnswer> ProfileApi::del(const QUrl& url)
{
    HttpRequest request = HttpRequest::del(url);
    request.header("Content-Type", "application/json");
    return m_http->send(withHeaders(std::move(request), m_token, m_roomId, m_timeoutMs))
        .then(this, [](const HttpResponse& r) { return classify(r); });
}

QFuture<ProfileAnswer> ProfileApi::postJson(const QUrl& url, const QJsonObject& body)
{
    HttpRequest request = HttpRequest::post(url);
    request.json(QJsonDocument(body));
    return m_http->send(withHeaders(std::move(request), m_token, m_roomId, m_timeoutMs))
        .then(this, [](const HttpResponse& r) { return classify(r); });
}

QFuture<ProfileAnswer> ProfileApi::postMultipart(const QUrl& url, QList<HttpMultipartField> parts)
{
    HttpRequest request = HttpRequest::post(url);
    request.parts(std::move(parts));
    return m_http->send(withHeaders(std::move(request), m_token, m_roomId, m_timeoutMs))
        .then(this, [](const HttpResponse& r) { return classify(r); });
}
