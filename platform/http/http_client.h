#pragma once
// Small HTTP client over one QNetworkAccessManager: JSON and multipart requests, headers,
// connect and read time-outs, request and response interceptors. Redirects are never followed,
// so callers see a 302 as it came.

#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QJsonDocument>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

struct HttpMultipartField {
    QString name;
    QByteArray value;              // the field's text, or the file's bytes
    QString fileName;              // non-empty: sent as a file part
    QByteArray contentType;        // for file parts; defaults to application/octet-stream
};

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;                          // raw body (set by json() and form())
    QByteArray contentType;
    std::optional<QList<HttpMultipartField>> multipart;
    int connectTimeoutMs = 15000;             // until the first byte of the answer
    int readTimeoutMs = 30000;                // longest silence while the answer arrives
    int totalTimeoutMs = 0;                   // the whole exchange, however it trickles; 0: no limit
    qint64 maxBodyBytes = -1;                 // the answer's body is refused beyond this; -1: no limit
    // Called on the client's thread with (sent bytes, total bytes; -1 while unknown) as the body goes out.
    std::function<void(qint64 sent, qint64 total)> uploadProgress;

    static HttpRequest get(const QUrl& url);
    static HttpRequest post(const QUrl& url);
    static HttpRequest put(const QUrl& url);
    static HttpRequest del(const QUrl& url);
    HttpRequest& header(const QByteArray& name, const QByteArray& value);
    HttpRequest& json(const QJsonDocument& doc);
    HttpRequest& form(const QList<QPair<QString, QString>>& fields);
    HttpRequest& parts(QList<HttpMultipartField> fields);
    QByteArray headerValue(const QByteArray& name) const;
};

struct HttpResponse {
    int status = 0;                           // 0: no answer (network error or time-out)
    QByteArray statusText;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString error;                            // transport failure text; empty when an answer came
    bool timedOut = false;
    bool tooLarge = false;                    // the body went beyond maxBodyBytes and was dropped

    bool ok() const { return status >= 200 && status < 300; }
    QByteArray headerValue(const QByteArray& name) const;
    // The body as JSON; a body that is not JSON gives a null document.
    QJsonDocument json() const;
};

class HttpClient : public QObject {
    Q_OBJECT
public:
    using RequestInterceptor = std::function<void(HttpRequest&)>;
    using ResponseInterceptor = std::function<void(const HttpRequest&, HttpResponse&)>;

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    void addRequestInterceptor(RequestInterceptor interceptor);
    void addResponseInterceptor(ResponseInterceptor interceptor);

    // Sends the request; the future always finishes with a response (never throws).
    QFuture<HttpResponse> send(HttpRequest request);

    QNetworkAccessManager* manager() const { return m_manager; }

private:
    QNetworkAccessManager* m_manager;
    QList<RequestInterceptor> m_requestInterceptors;
    QList<ResponseInterceptor> m_responseInterceptors;
};
