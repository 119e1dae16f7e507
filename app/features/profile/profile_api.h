#pragma once
// The REST calls of member profiles: every request carries "token" and "room_id", every id is one
// percent-encoded path segment, and every answer comes back classified (transport failure,
// status, JSON object or not) so that callers decide success from what the server said.

#include <QtCore/QFuture>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <memory>

class HttpClient;
struct HttpMultipartField;

struct ProfileAnswer {
    int status = 0;          // 0: no answer (transport failure or time-out)
    bool timedOut = false;
    QString error;           // transport failure text
    bool isObject = false;   // the body was a JSON object
    QJsonObject body;

    bool answered() const { return status != 0; }
    // Status 200 with a JSON object that does not say "ok": false.
    bool accepted() const;
    // Status 200 with "ok": true.
    bool confirmed() const;
    // The server's Arabic message ("msg"."ar", "msg_ar", "error"), else the fallback.
    QString arabicMessage(const QString& fallback) const;
};

class ProfileApi : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 20000;

    ProfileApi(QString token, QString roomId, QObject* parent = nullptr);
    ~ProfileApi() override;

    // REST base + prefix + each segment percent-encoded: url("/public-member", {id, "info"}).
    static QUrl url(const QString& prefix, const QStringList& segments);

    QFuture<ProfileAnswer> get(const QUrl& url);
    QFuture<ProfileAnswer> del(const QUrl& url);
    QFuture<ProfileAnswer> postJson(const QUrl& url, const QJsonObject& body);
    QFuture<ProfileAnswer> postMultipart(const QUrl& url, QList<HttpMultipartField> parts);

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }
    QString token() const { return m_token; }
    QString roomId() const { return m_roomId; }

private:
    QString m_token;
    QString m_roomId;
    int m_timeoutMs = kDefaultTimeoutMs;
    std::unique_ptr<HttpClient> m_http;
};
