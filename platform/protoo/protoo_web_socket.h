#pragma once
// The media signalling channel: the protoo message format over a secure WebSocket, for one
// connection to a mediasoup-style media server. A channel lives for exactly one connection: its
// owner sets the callbacks, calls initializeProtoo() once, and makes a new channel for the next
// connection after close().
//
// Wire: one JSON object per text frame; requests {"request":true,"id","method","data"},
// responses {"response":true,"id","ok","data"} or {..,"ok":false,"errorCode","errorReason"},
// notifications {"notification":true,"method","data"}. Frames are written with their fields in
// exactly that order. Only the JSON value true marks a kind or a success.
//
// Requests fail (QFuture exception, catch with onFailed) with:
//   protoo::TimeoutError   no answer within the time-out ("Request timeout for <method>"); also
//                          what requests still pending at close() end with, each at its own time-out
//   protoo::RequestError   the server answered with "ok" other than true: its errorReason/errorCode
//   protoo::TransportError the channel is not open, so nothing was sent
// A channel destroyed with requests pending leaves their futures canceled.
//
// Callbacks are called on the owner's thread, from the event loop. After close() none is called
// again; a connection reports at most one failure and no open after it; the end of the stream is
// reported even after a failure.

#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPromise>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtNetwork/QSslCertificate>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QTimer;
class QWebSocket;

namespace protoo {

class TimeoutError : public std::runtime_error {
public:
    explicit TimeoutError(const QString& method)
        : std::runtime_error(("Request timeout for " + method).toStdString()) {}
};

class RequestError : public std::runtime_error {
public:
    // reason is null when the response carried no "errorReason".
    RequestError(const QString& reason, std::optional<int> code)
        : std::runtime_error(reason.toStdString()), m_reason(reason), m_code(code) {}
    QString reason() const { return m_reason; }
    std::optional<int> code() const { return m_code; }

private:
    QString m_reason;
    std::optional<int> m_code;
};

class TransportError : public std::runtime_error {
public:
    explicit TransportError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class WebSocket : public QObject {
    Q_OBJECT
public:
    enum class LogLevel { Event, Warning };
    // Where diagnostics go (the app hands in its remote diagnostics log): level, message, tag, attributes.
    using LogSink = std::function<void(LogLevel, const QString& message, const QString& tag, const QVariantMap& data)>;
    // Plain developer-console lines.
    using ConsoleSink = std::function<void(const QString& line)>;
    using Accept = std::function<void(const QJsonValue& data)>;
    using Reject = std::function<void(int errorCode, const QString& errorReason)>;

    struct Options {
        QUrl serverAddress;                      // wss://host:port
        LogSink log;                             // unset: diagnostics are dropped
        ConsoleSink console;                     // unset: qDebug()
        QList<QSslCertificate> extraCaCertificates;  // trusted beside the system's CAs
        int requestTimeoutMs = 15000;
    };

    // diagnostics: while it yields true the "[mic] ..." records are written.
    WebSocket(QString peerId, QString roomId, std::function<bool()> diagnostics, Options options,
              QObject* parent = nullptr);
    ~WebSocket() override;

    std::function<void()> onOpen;
    std::function<void()> onFail;
    std::function<void()> onDisconnected;
    // Gets the whole request message; accept/reject answer it (only the first answer is sent).
    std::function<void(const QJsonObject& request, const Accept& accept, const Reject& reject)> onRequest;
    std::function<void(const QJsonObject& notification)> onNotification;

    // Opens the connection; call once, after the callbacks are set.
    void initializeProtoo();
    // Resolves with the response's "data" (possibly null). See the errors above.
    QFuture<QJsonValue> request(const QString& method, const QJsonObject& data);
    // False when the channel is not open (nothing was sent).
    bool notify(const QString& method, const std::optional<QJsonObject>& data = std::nullopt);
    // Ends the connection and silences its callbacks; pending requests run into their time-outs.
    void close();

    QUrl url() const;
    int pendingRequests() const { return static_cast<int>(m_pending.size()); }
    int generation() const { return m_generation; }

    // The largest incoming message: signalling messages are small (the largest, the join answer
    // with its peers, takes some tens of kilobytes). A larger one is refused as it starts, before
    // it is held in memory, and the connection closes, since its rest cannot be passed over.
    static constexpr quint64 kMaxMessageBytes = 4 * 1024 * 1024;

    // The methods whose traffic the diagnostics window records.
    static bool isMicDiagnosticMethod(const QString& method);
    // JSON text of a value with the object's members in the given order (Qt would sort them).
    static QByteArray orderedFrame(const QList<std::pair<QString, QJsonValue>>& fields);

private:
    struct Pending {
        QString method;
        std::shared_ptr<QPromise<QJsonValue>> promise;
        QTimer* timer = nullptr;
    };

    bool diagnosticsOn() const;
    void log(LogLevel level, const QString& message, const QVariantMap& data, const QString& tag = QStringLiteral("mic")) const;
    void console(const QString& line) const;
    QVariantMap context(QVariantMap data) const;

    void reportOpen(int generation);
    void reportFailure(int generation, const QString& error);
    void reportDisconnected(int generation);
    void handleFrame(const QString& text);
    void handleMessage(const QJsonObject& message);
    void handleResponse(const QJsonObject& response);
    void sendResponse(const QJsonValue& id, const QJsonValue& data);
    void sendError(const QJsonValue& id, int errorCode, const QString& errorReason);
    bool send(const QByteArray& frame);
    void finishTimedOut(int id);

    QString m_peerId;
    QString m_roomId;
    std::function<bool()> m_diagnostics;
    Options m_options;
    QWebSocket* m_socket = nullptr;
    int m_requestCounter = 0;
    int m_generation = 0;
    int m_connectionGeneration = -1;
    bool m_failed = false;
    bool m_serverClosing = false;
    QHash<int, Pending> m_pending;
};

} // namespace protoo
