/*
 * Builds the backend requests of room administration, sends them through one shared client and
 * turns each response into an AdminAnswer. A caller makes the URL with address(), wraps it with
 * json() or multipart() and hands the result to send(), which sets the time limits and decodes
 * through from(). A transport failure also arrives as an ordinary answer, with status 0, so
 * callers must test it with done() or accepted().
 */
#include "features/room_admin/admin_request.h"

#include "core/constants/api_url.h"
#include "core/constants/constants.h"
#include "core/functions/json_read.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QUrlQuery>


namespace {

QString scopePath(AdminRequest::Scope scope)
{
    return scope == AdminRequest::Scope::RoomAdmin ? QStringLiteral("/room_admin") : QStringLiteral("/room_cmd");
}

} // namespace

bool AdminAnswer::accepted(bool accept302) const
{
    // The comparison is strict about the JSON type: "ok": 1 or "ok": "true" does not count as
    // accepted.
    return done(accept302) && body.value(QStringLiteral("ok")) == QJsonValue(true);
}

QJsonObject AdminAnswer::dataObject() const { return body.value(QStringLiteral("data")).toObject(); }

QString AdminAnswer::message(const QString& locale, const QString& fallback, bool arabicOnly) const
{
    const bool arabic = arabicOnly || locale == QLatin1String("ar");
    // One language is read and the other is not tried: a blank "msg_ar" leads to the fallback even
    // when "msg_en" has text.
    const QString text = json::toString(body.value(arabic ? QStringLiteral("msg_ar") : QStringLiteral("msg_en"))).trimmed();
    return text.isEmpty() ? fallback : text;
}

AdminAnswer AdminAnswer::from(const HttpResponse& response)
{
    AdminAnswer answer;
    answer.status = response.status;
    answer.timedOut = response.timedOut;
    if (response.status == 0) {
        // The error text is never left empty, since callers may show or log it; returning here
        // also leaves body empty and decoded false.
        answer.transportError = response.error.isEmpty() ? QStringLiteral("no answer") : response.error;
        return answer;
    }
    answer.body = json::parseObject(response.body, &answer.decoded);
    return answer;
}

QUrl AdminRequest::address(Scope scope, const QString& roomId, const QStringList& segments, std::optional<int> page)
{
    QUrl url = ApiUrl::endpoint(scopePath(scope), QStringList{roomId} + segments);
    if (page) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("page"), QString::number(*page));
        url.setQuery(query);
    }
    return url;
}

// An empty object still counts as a body. With nullopt nothing is attached, and the content type
// is set by hand instead.
HttpRequest AdminRequest::json(const QByteArray& method, const QUrl& url, const QString& token,
                               const std::optional<QJsonObject>& body)
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.header("token", token.toUtf8());
    if (body)
        request.json(QJsonDocument(*body));
    else
        request.contentType = "application/json";
    return request;
}

HttpRequest AdminRequest::multipart(const QUrl& url, const QString& token, QList<HttpMultipartField> parts)
{
    HttpRequest request = HttpRequest::post(url);
    request.header("token", token.toUtf8());
    request.parts(std::move(parts));
    return request;
}

QFuture<AdminAnswer> AdminRequest::send(HttpRequest request)
{
    // As the administrator commands: the wait for the answer, and each silence while it comes;
    // an upload's own progress keeps it going.
    request.connectTimeoutMs = timeLimitMs;
    // Limits the caller put on the request are overwritten here and on the next line.
    request.readTimeoutMs = timeLimitMs;
    request.totalTimeoutMs = totalLimitMs;
    return client().send(std::move(request)).then([](const HttpResponse& response) {
        const AdminAnswer answer = AdminAnswer::from(response);
        if (answer.timedOut)
            Constants::makeToast(kNoAnswerText);
        return answer;
    });
}

HttpClient& AdminRequest::client()
{
    // Allocated once and never deleted, so the client does not depend on destruction order when
    // the program ends.
    static auto* shared = new HttpClient;
    return *shared;
}
