#include "http_client.h"

#include <QtCore/QPromise>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QHttpMultiPart>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

namespace {

QByteArray findHeader(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name)
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Why an address is not sent, or empty. Qt removes "." and ".." segments from the path on the way
// out (also written as "%2E"), so such an address would reach another resource than the one asked
// for: a delete of an item would become a delete of its parent.
QString refusedAddress(const QUrl& url)
{
    if (url.isEmpty() || !url.isValid())
        return QStringLiteral("no valid address");
    const QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    if (segments.contains(QStringLiteral(".")) || segments.contains(QStringLiteral("..")))
        return QStringLiteral("the address has a \".\" or \"..\" path segment");
    return {};
}

HttpRequest make(const QByteArray& method, const QUrl& url)
{
    HttpRequest r;
    r.method = method;
    r.url = url;
    return r;
}

// Quotes and line breaks in a name would end the header early and corrupt the request.
QByteArray quotedHeaderValue(const QString& value)
{
    QByteArray out;
    for (const QChar c : value) {
        if (c == QLatin1Char('"'))
            out += "%22";
        else if (c == QLatin1Char('\r'))
            out += "%0D";
        else if (c == QLatin1Char('\n'))
            out += "%0A";
        else
            out += QString(c).toUtf8();
    }
    return out;
}

QHttpMultiPart* buildMultipart(const QList<HttpMultipartField>& fields)
{
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& field : fields) {
        QHttpPart part;
        QByteArray disposition = "form-data; name=\"" + quotedHeaderValue(field.name) + "\"";
        if (!field.fileName.isEmpty()) {
            disposition += "; filename=\"" + quotedHeaderValue(field.fileName) + "\"";
            part.setHeader(QNetworkRequest::ContentTypeHeader,
                           field.contentType.isEmpty() ? QByteArray("application/octet-stream") : field.contentType);
        }
        part.setRawHeader("Content-Disposition", disposition);
        part.setBody(field.value);
        multi->append(part);
    }
    return multi;
}

} // namespace

HttpRequest HttpRequest::get(const QUrl& url) { return make("GET", url); }
HttpRequest HttpRequest::post(const QUrl& url) { return make("POST", url); }
HttpRequest HttpRequest::put(const QUrl& url) { return make("PUT", url); }
HttpRequest HttpRequest::del(const QUrl& url) { return make("DELETE", url); }

HttpRequest& HttpRequest::header(const QByteArray& name, const QByteArray& value)
{
    for (auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return *this;
        }
    }
    headers.append({name, value});
    return *this;
}

HttpRequest& HttpRequest::json(const QJsonDocument& doc)
{
    body = doc.toJson(QJsonDocument::Compact);
    contentType = "application/json";
    multipart.reset();
    return *this;
}

HttpRequest& HttpRequest::form(const QList<QPair<QString, QString>>& fields)
{
    QUrlQuery q;
    for (const auto& [k, v] : fields)
        q.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(k)), QString::fromUtf8(QUrl::toPercentEncoding(v)));
    body = q.toString(QUrl::FullyEncoded).toUtf8();
    contentType = "application/x-www-form-urlencoded";
    multipart.reset();
    return *this;
}

HttpRequest& HttpRequest::parts(QList<HttpMultipartField> fields)
{
    multipart = std::move(fields);
    body.clear();
    contentType.clear();
    return *this;
}

QByteArray HttpRequest::headerValue(const QByteArray& name) const { return findHeader(headers, name); }

QByteArray HttpResponse::headerValue(const QByteArray& name) const { return findHeader(headers, name); }

QJsonDocument HttpResponse::json() const { return QJsonDocument::fromJson(body); }

HttpClient::HttpClient(QObject* parent) : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpClient::~HttpClient() = default;

void HttpClient::addRequestInterceptor(RequestInterceptor interceptor)
{
    m_requestInterceptors.append(std::move(interceptor));
}

void HttpClient::addResponseInterceptor(ResponseInterceptor interceptor)
{
    m_responseInterceptors.append(std::move(interceptor));
}

QFuture<HttpResponse> HttpClient::send(HttpRequest request)
{
    for (const auto& interceptor : m_requestInterceptors)
        interceptor(request);

    auto promise = std::make_shared<QPromise<HttpResponse>>();
    promise->start();
    QFuture<HttpResponse> future = promise->future();

    if (const QString refused = refusedAddress(request.url); !refused.isEmpty()) {
        // Answered from the event loop, like a transport failure, not inside the caller's call.
        QTimer::singleShot(0, this, [this, promise, request = std::move(request), refused]() {
            HttpResponse response;
            response.error = refused;
            for (const auto& interceptor : m_responseInterceptors)
                interceptor(request, response);
            promise->addResult(response);
            promise->finish();
        });
        return future;
    }

    QNetworkRequest nreq(request.url);
    nreq.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : request.headers)
        nreq.setRawHeader(name, value);
    if (!request.contentType.isEmpty())
        nreq.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);

    QNetworkReply* reply = nullptr;
    if (request.multipart) {
        QHttpMultiPart* multi = buildMultipart(*request.multipart);
        reply = m_manager->sendCustomRequest(nreq, request.method, multi);
        multi->setParent(reply);
    } else if (request.body.isEmpty() && (request.method == "GET" || request.method == "DELETE")) {
        reply = m_manager->sendCustomRequest(nreq, request.method);
    } else {
        reply = m_manager->sendCustomRequest(nreq, request.method, request.body);
    }

    // One timer covers both limits: until the answer starts, then the silence between chunks.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    auto timedOut = std::make_shared<bool>(false);
    const int readTimeout = request.readTimeoutMs;
    timer->start(request.connectTimeoutMs);
    auto restart = [timer, readTimeout]() { timer->start(readTimeout); };
    connect(reply, &QNetworkReply::metaDataChanged, timer, restart);
    connect(reply, &QNetworkReply::downloadProgress, timer, restart);
    connect(reply, &QNetworkReply::uploadProgress, timer, [timer, readTimeout](qint64 sent, qint64 total) {
        if (sent < total)
            timer->start(readTimeout);
    });
    if (request.uploadProgress) {
        connect(reply, &QNetworkReply::uploadProgress, reply, [progress = request.uploadProgress](qint64 sent, qint64 total) {
            // Qt reports (0, 0) once more when the exchange ends; that is no progress.
            if (sent != 0 || total != 0)
                progress(sent, total);
        });
    }
    connect(timer, &QTimer::timeout, reply, [reply, timedOut]() {
        *timedOut = true;
        reply->abort();
    });
    if (request.totalTimeoutMs > 0) {
        QTimer::singleShot(request.totalTimeoutMs, reply, [reply, timedOut]() {
            *timedOut = true;
            reply->abort();
        });
    }
    auto tooLarge = std::make_shared<bool>(false);
    if (request.maxBodyBytes >= 0) {
        // Refused as soon as it is known: from the announced length, else from what has come.
        const qint64 max = request.maxBodyBytes;
        const auto refuse = [reply, tooLarge, max](qint64 bytes) {
            if (bytes > max && !*tooLarge) {
                *tooLarge = true;
                reply->abort();
            }
        };
        connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse] {
            bool ok = false;
            const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
            if (ok)
                refuse(length);
        });
        connect(reply, &QNetworkReply::downloadProgress, reply, [refuse](qint64 received, qint64) { refuse(received); });
    }

    auto responseInterceptors = m_responseInterceptors;
    connect(reply, &QNetworkReply::finished, this,
            [reply, promise, request = std::move(request), timedOut, tooLarge, responseInterceptors]() {
        HttpResponse response;
        response.timedOut = *timedOut;
        response.tooLarge = *tooLarge;
        // An answer cut short by a limit is no answer: its status may have come, its body did not.
        const bool cut = *timedOut || *tooLarge;
        response.status = cut ? 0 : reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        response.statusText = cut ? QByteArray() : reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        if (reply->isOpen() && !cut)
            response.body = reply->readAll();
        for (const auto& pair : reply->rawHeaderPairs())
            response.headers.append(pair);
        if (response.status == 0) {
            response.error = *tooLarge  ? QStringLiteral("answer larger than %1 bytes").arg(request.maxBodyBytes)
                             : *timedOut ? QStringLiteral("request timed out")
                                         : reply->errorString();
        }
        for (const auto& interceptor : responseInterceptors)
            interceptor(request, response);
        promise->addResult(response);
        promise->finish();
        reply->deleteLater();
    });
    return future;
}
