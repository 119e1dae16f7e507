/*
 * Speaks the protoo protocol, JSON requests, responses and notifications, over one QWebSocket at a
 * time. initializeProtoo connects; incoming text goes through handleFrame and handleMessage to
 * onRequest, handleResponse or onNotification. request() keeps a promise in m_pending until a
 * response, its timer or the destructor finishes it. Each connection attempt takes a new
 * m_generation, and close() takes one too, so signals and queued calls of an earlier connection
 * are recognised and dropped. Everything here expects to run on this object's event loop; nothing
 * is locked.
 */
#include "protoo_web_socket.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QSslConfiguration>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketHandshakeOptions>

#include <climits>
#include <exception>

namespace protoo {

namespace {

// Turns one JSON value into compact text. The string abc becomes ["abc"] in the array and "abc"
// once the first and last byte are cut, with the escaping left to Qt. Undefined is written as
// null, since JSON has no such value.
QByteArray jsonText(const QJsonValue& value)
{
    // QJsonDocument only holds objects and arrays: wrap scalars in an array and cut the brackets.
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    if (value.isUndefined())
        return QByteArrayLiteral("null");
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// How a value appears among diagnostics attributes: objects as maps, the rest as text.
QVariant logValue(const QJsonValue& value)
{
    if (value.isObject())
        return value.toObject().toVariantMap();
    if (value.isUndefined() || value.isNull())
        return {};
    if (value.isString())
        return value.toString();
    return QString::fromUtf8(jsonText(value));
}

QString kindOf(const QJsonDocument& doc)
{
    if (doc.isArray())
        return QStringLiteral("array");
    if (doc.isNull())
        return QStringLiteral("null");
    return QStringLiteral("scalar");
}

// Only a JSON true counts. The number 1 or the string "true" reads as false, so a message flagged
// that way is not taken for a request, response or notification.
bool isTrue(const QJsonValue& value)
{
    return value.isBool() && value.toBool();
}

// JSON numbers are held as doubles, so a value is accepted only if the trip through an integer
// changes nothing and it fits an int: 7.0 gives 7, 7.5 is cut to 7 and refused, and 2147483648 is
// refused as one above INT_MAX.
std::optional<int> integerId(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    const auto i = static_cast<qint64>(d);
    if (static_cast<double>(i) != d || i < INT_MIN || i > INT_MAX)
        return std::nullopt;
    return static_cast<int>(i);
}

} // namespace

WebSocket::WebSocket(QString peerId, QString roomId, std::function<bool()> diagnostics, Options options,
                     QObject* parent)
    : QObject(parent)
    , m_peerId(std::move(peerId))
    , m_roomId(std::move(roomId))
    , m_diagnostics(std::move(diagnostics))
    , m_options(std::move(options))
{
}

WebSocket::~WebSocket()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        // This may run inside one of the socket's own signals (a lost connection that ends the
        // media client): the socket goes once that signal has returned.
        m_socket->setParent(nullptr);
        m_socket->deleteLater();
    }
    // Callers may still hold these futures; cancelling and finishing them lets their waits end
    // rather than hang. The request timers are children of this object and go with it.
    for (auto& pending : m_pending) {
        pending.promise->future().cancel();
        pending.promise->finish();
    }
}

QUrl WebSocket::url() const
{
    QByteArray base = m_options.serverAddress.toEncoded();
    // Trailing slashes go, so that exactly one stands before the query. The ids are
    // percent-encoded below: a room id of a&b becomes a%26b and cannot start another query
    // parameter.
    while (base.endsWith('/'))
        base.chop(1);
    return QUrl::fromEncoded(base + "/?roomId=" + QUrl::toPercentEncoding(m_roomId) + "&peerId="
                                 + QUrl::toPercentEncoding(m_peerId),
                             QUrl::StrictMode);
}

bool WebSocket::isMicDiagnosticMethod(const QString& method)
{
    static const QStringList methods{
        QStringLiteral("getRouterRtpCapabilities"), QStringLiteral("createWebRtcTransport"),
        QStringLiteral("connectWebRtcTransport"),   QStringLiteral("join"),
        QStringLiteral("produce"),                  QStringLiteral("consume"),
        QStringLiteral("closeProducer"),            QStringLiteral("pauseProducer"),
        QStringLiteral("resumeProducer"),           QStringLiteral("pauseConsumer"),
        QStringLiteral("resumeConsumer"),           QStringLiteral("restartIce"),
    };
    return !method.isNull() && methods.contains(method);
}

// Writes the object by hand because QJsonObject sorts its keys, while here the fields keep the
// order of the list. The size test holds once something follows the opening brace, which puts a
// comma between fields but not before the first. Objects nested in a value still come out sorted.
QByteArray WebSocket::orderedFrame(const QList<std::pair<QString, QJsonValue>>& fields)
{
    QByteArray out("{");
    for (const auto& [key, value] : fields) {
        if (out.size() > 1)
            out += ',';
        out += jsonText(key) + ':' + jsonText(value);
    }
    return out + '}';
}

bool WebSocket::diagnosticsOn() const
{
    return m_diagnostics && m_diagnostics();
}

void WebSocket::log(LogLevel level, const QString& message, const QVariantMap& data, const QString& tag) const
{
    if (m_options.log)
        m_options.log(level, message, tag, data);
}

void WebSocket::console(const QString& line) const
{
    if (m_options.console)
        m_options.console(line);
    else
        qDebug().noquote() << line;
}

QVariantMap WebSocket::context(QVariantMap data) const
{
    data.insert(QStringLiteral("roomId"), m_roomId);
    data.insert(QStringLiteral("peerId"), m_peerId);
    return data;
}

// Serves for the first connection and for reconnecting. The new generation is taken before the old
// socket is dropped, so whatever that socket still has queued no longer matches. Requests waiting
// in m_pending are not touched.
void WebSocket::initializeProtoo()
{
    const QUrl address = url();
    const int generation = ++m_generation;
    // send() compares the two numbers; they stay equal until close() raises m_generation alone.
    m_connectionGeneration = generation;
    m_failed = false;
    if (diagnosticsOn())
        log(LogLevel::Event, QStringLiteral("[mic] protoo-websocket-connect-start"),
            context({{QStringLiteral("url"), address.toString(QUrl::FullyEncoded)}}));

    if (m_socket) {
        // The signals are cut first so that abort() reports nothing. deleteLater is used because
        // this may be called from a callback running inside one of the old socket's own signals.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    const QString origin = QStringLiteral("https://") + m_options.serverAddress.host();
    m_socket = new QWebSocket(origin, QWebSocketProtocol::VersionLatest, this);
    m_socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    m_socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    if (!m_options.extraCaCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(m_options.extraCaCertificates);
        m_socket->setSslConfiguration(ssl);
    }

    m_serverClosing = false;
    connect(m_socket, &QWebSocket::connected, this, [this, generation] { reportOpen(generation); });
    // Our own close() disconnects first, so this is the server's close frame. The socket error
    // that may come with the server's closing of the connection (sometimes just before this
    // signal) is the normal end of the stream, not a failure; errors and the end are therefore
    // judged a turn of the event loop later, in the order they came.
    connect(m_socket, &QWebSocket::aboutToClose, this, [this] { m_serverClosing = true; });
    connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, generation](QAbstractSocket::SocketError) {
                // The text is copied now, because m_socket may be a different socket by the time
                // the queued call runs.
                const QString error = m_socket->errorString();
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, error] {
                        if (!m_serverClosing)
                            reportFailure(generation, error);
                    },
                    Qt::QueuedConnection);
            });
    connect(m_socket, &QWebSocket::disconnected, this, [this, generation] {
        QMetaObject::invokeMethod(this, [this, generation] { reportDisconnected(generation); }, Qt::QueuedConnection);
    });
    connect(m_socket, &QWebSocket::textMessageReceived, this, [this, generation](const QString& text) {
        if (generation == m_generation)
            handleFrame(text);
    });
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, [this, generation](const QByteArray&) {
        if (generation != m_generation)
            return;
        const QString error = QStringLiteral("a binary frame is not a protoo message");
        log(LogLevel::Warning, QStringLiteral("Protoo JSON parse error"), {{QStringLiteral("error"), error}},
            QStringLiteral("webrtc"));
        console(QStringLiteral("JSON parse error: ") + error);
    });

    QWebSocketHandshakeOptions handshake;
    handshake.setSubprotocols({QStringLiteral("protoo")});
    m_socket->open(QNetworkRequest(address), handshake);
}

void WebSocket::reportOpen(int generation)
{
    // A connection that has already reported failure is not announced as open afterwards.
    if (generation != m_generation || m_failed)
        return;
    if (diagnosticsOn())
        log(LogLevel::Event, QStringLiteral("[mic] protoo-websocket-open-callback"), context({}));
    if (onOpen)
        onOpen();
}

void WebSocket::reportFailure(int generation, const QString& error)
{
    if (generation != m_generation || m_failed)
        return;
    // Limits the report to one per connection attempt. It is set before the callback, so an onFail
    // that reconnects at once keeps the false that initializeProtoo writes.
    m_failed = true;
    if (diagnosticsOn())
        log(LogLevel::Warning, QStringLiteral("[mic] Protoo WebSocket connection error"),
            context({{QStringLiteral("error"), error}, {QStringLiteral("url"), url().toString(QUrl::FullyEncoded)}}));
    if (onFail)
        onFail();
}

void WebSocket::reportDisconnected(int generation)
{
    // m_failed is not consulted, so a connection that reported failure can report its end as well.
    if (generation != m_generation)
        return;
    if (diagnosticsOn())
        log(LogLevel::Event, QStringLiteral("[mic] Protoo WebSocket stream done"), context({}));
    if (onDisconnected)
        onDisconnected();
}

// Parse errors and exceptions from the owner's callbacks share the report at the end, while valid
// JSON that is not an object is only printed. None of these closes the connection.
void WebSocket::handleFrame(const QString& text)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    QString error;
    if (parseError.error != QJsonParseError::NoError) {
        error = parseError.errorString();
    } else if (!doc.isObject()) {
        console(QStringLiteral("Unexpected message type: ") + kindOf(doc));
        return;
    } else {
        // A callback that throws must not take the event loop down with it.
        try {
            handleMessage(doc.object());
            return;
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("unknown error");
        }
    }
    log(LogLevel::Warning, QStringLiteral("Protoo JSON parse error"), {{QStringLiteral("error"), error}},
        QStringLiteral("webrtc"));
    console(QStringLiteral("JSON parse error: ") + error);
}

void WebSocket::handleMessage(const QJsonObject& message)
{
    const QString method = message.value(QLatin1String("method")).toString();
    const QJsonValue data = message.value(QLatin1String("data"));

    // The first flag that is true decides the kind, in the order request, response, notification;
    // a message with none of them is printed and otherwise ignored.
    if (isTrue(message.value(QLatin1String("request")))) {
        const QJsonValue id = message.value(QLatin1String("id"));
        if (diagnosticsOn() && isMicDiagnosticMethod(method))
            log(LogLevel::Event, QStringLiteral("[mic] protoo-request-received"),
                context({{QStringLiteral("id"), logValue(id)},
                         {QStringLiteral("method"), method},
                         {QStringLiteral("data"), logValue(data)}}));
        if (!onRequest) {
            sendError(id, 400, QStringLiteral("Request handler not ready"));
            return;
        }
        // One answer per request; later calls of either function are ignored.
        auto answered = std::make_shared<bool>(false);
        // Both functions share the answered flag, so an accept after a reject does nothing. The
        // handler may keep them and answer later: once this object is destroyed the QPointer is
        // null and the call has no effect.
        Accept accept = [this, self = QPointer<WebSocket>(this), id, answered](const QJsonValue& result) {
            if (!self || *answered)
                return;
            *answered = true;
            sendResponse(id, result);
        };
        Reject reject = [this, self = QPointer<WebSocket>(this), id, answered](int code, const QString& reason) {
            if (!self || *answered)
                return;
            *answered = true;
            sendError(id, code, reason);
        };
        onRequest(message, accept, reject);
        return;
    }
    if (isTrue(message.value(QLatin1String("response")))) {
        handleResponse(message);
        return;
    }
    if (isTrue(message.value(QLatin1String("notification")))) {
        static const QStringList consumerMethods{QStringLiteral("consumerClosed"), QStringLiteral("consumerPaused"),
                                                 QStringLiteral("consumerResumed")};
        if (diagnosticsOn() && (isMicDiagnosticMethod(method) || consumerMethods.contains(method)))
            log(LogLevel::Event, QStringLiteral("[mic] protoo-notification-message"),
                context({{QStringLiteral("method"), method}, {QStringLiteral("data"), logValue(data)}}));
        if (onNotification)
            onNotification(message);
        return;
    }
    console(QStringLiteral("Unknown message type: ")
            + QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

// Matches a response to its request by id. An id that is unknown, has already timed out or was
// answered before finds no entry, and the message is dropped silently.
void WebSocket::handleResponse(const QJsonObject& response)
{
    const std::optional<int> id = integerId(response.value(QLatin1String("id")));
    if (!id || !m_pending.contains(*id))
        return;
    // Taken out before the promise is finished, because finishing can run the caller's
    // continuation, which may send another request and change m_pending.
    const Pending pending = m_pending.take(*id);
    // Deleting the timer also stops it, so no timeout follows the answer.
    delete pending.timer;

    const bool ok = isTrue(response.value(QLatin1String("ok")));
    const QJsonValue data = response.value(QLatin1String("data"));
    const QJsonValue reasonValue = response.value(QLatin1String("errorReason"));
    // A missing or null reason gives a null QString; an object or a number is kept as its JSON
    // text.
    const QString reason = reasonValue.isString()                                 ? reasonValue.toString()
                           : (reasonValue.isUndefined() || reasonValue.isNull()) ? QString()
                                                                                  : QString::fromUtf8(jsonText(reasonValue));
    if (diagnosticsOn() && isMicDiagnosticMethod(pending.method))
        log(LogLevel::Event, QStringLiteral("[mic] protoo-response-received"),
            context({{QStringLiteral("id"), *id},
                     {QStringLiteral("method"), pending.method},
                     {QStringLiteral("ok"), logValue(response.value(QLatin1String("ok")))},
                     {QStringLiteral("data"), logValue(data)},
                     {QStringLiteral("errorReason"), reason.isNull() ? QVariant() : QVariant(reason)}}));

    if (ok) {
        pending.promise->addResult(data.isUndefined() ? QJsonValue() : data);
    } else {
        // A missing or non-integer errorCode leaves the code empty, and the reason still reaches
        // the caller.
        std::optional<int> code = integerId(response.value(QLatin1String("errorCode")));
        pending.promise->setException(std::make_exception_ptr(RequestError(reason, code)));
    }
    pending.promise->finish();
}

// The outcome comes through the future: the response's data, or a RequestError, TimeoutError or
// TransportError stored as its exception.
QFuture<QJsonValue> WebSocket::request(const QString& method, const QJsonObject& data)
{
    auto promise = std::make_shared<QPromise<QJsonValue>>();
    QFuture<QJsonValue> future = promise->future();
    promise->start();

    // Ids are not reset on reconnecting, so a late answer is not mistaken for that of a newer
    // request. A request that cannot be sent uses one up too.
    const int id = ++m_requestCounter;
    const QByteArray frame = orderedFrame({{QStringLiteral("request"), true},
                                           {QStringLiteral("id"), id},
                                           {QStringLiteral("method"), method},
                                           {QStringLiteral("data"), data}});
    if (diagnosticsOn() && isMicDiagnosticMethod(method))
        log(LogLevel::Event, QStringLiteral("[mic] protoo-request-send"),
            context({{QStringLiteral("id"), id},
                     {QStringLiteral("method"), method},
                     {QStringLiteral("data"), data.toVariantMap()}}));
    // Nothing is kept for a later connection: the future fails at once, with no timer and no entry
    // in m_pending.
    if (!send(frame)) {
        promise->setException(std::make_exception_ptr(TransportError(QStringLiteral("WebSocket is not open"))));
        promise->finish();
        return future;
    }

    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, id] { finishTimedOut(id); });
    timer->start(m_options.requestTimeoutMs);
    // Registering after the send is early enough, since the answer is delivered through the same
    // event loop that is busy here.
    m_pending.insert(id, Pending{method, promise, timer});
    return future;
}

void WebSocket::finishTimedOut(int id)
{
    if (!m_pending.contains(id))
        return;
    const Pending pending = m_pending.take(id);
    // This runs inside the timer's own timeout signal, so the timer may only be deleted once
    // control is back in the event loop.
    pending.timer->deleteLater();
    if (diagnosticsOn())
        log(LogLevel::Warning, QStringLiteral("[mic] Protoo request timeout"),
            context({{QStringLiteral("method"), pending.method}}));
    pending.promise->setException(std::make_exception_ptr(TimeoutError(pending.method)));
    pending.promise->finish();
}

// True means the frame was handed to the socket, not that the server received it. Without data the
// field is still sent, as null.
bool WebSocket::notify(const QString& method, const std::optional<QJsonObject>& data)
{
    const QJsonValue payload = data ? QJsonValue(*data) : QJsonValue();
    const QByteArray frame = orderedFrame(
        {{QStringLiteral("notification"), true}, {QStringLiteral("method"), method}, {QStringLiteral("data"), payload}});
    if (diagnosticsOn() && isMicDiagnosticMethod(method))
        log(LogLevel::Event, QStringLiteral("[mic] protoo-notification-send"),
            context({{QStringLiteral("method"), method}, {QStringLiteral("data"), logValue(payload)}}));
    return send(frame);
}

// The id goes back as it came, even when it is not an integer. An answer given when the connection
// is no longer open is dropped by send().
void WebSocket::sendResponse(const QJsonValue& id, const QJsonValue& data)
{
    const QJsonValue payload = data.isUndefined() ? QJsonValue() : data;
    send(orderedFrame({{QStringLiteral("response"), true},
                       {QStringLiteral("id"), id},
                       {QStringLiteral("ok"), true},
                       {QStringLiteral("data"), payload}}));
    if (diagnosticsOn())
        log(LogLevel::Event, QStringLiteral("[mic] protoo-response-send"),
            context({{QStringLiteral("id"), logValue(id)},
                     {QStringLiteral("ok"), true},
                     {QStringLiteral("data"), logValue(payload)}}));
}

// Carries the handler's reject, and also the 400 for a request that arrives while no handler is
// set, so the server gets an answer either way.
void WebSocket::sendError(const QJsonValue& id, int errorCode, const QString& errorReason)
{
    send(orderedFrame({{QStringLiteral("response"), true},
                       {QStringLiteral("id"), id},
                       {QStringLiteral("ok"), false},
                       {QStringLiteral("errorCode"), errorCode},
                       {QStringLiteral("errorReason"), errorReason}}));
    if (diagnosticsOn())
        log(LogLevel::Warning, QStringLiteral("[mic] protoo-response-error-send"),
            context({{QStringLiteral("id"), logValue(id)}, {QStringLiteral("error"), errorReason}}));
}

// The generation test refuses frames after close(), whatever state the socket then reports. Before
// the first initializeProtoo there is no socket, and the answer is false as well.
bool WebSocket::send(const QByteArray& frame)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState || m_connectionGeneration != m_generation)
        return false;
    m_socket->sendTextMessage(QString::fromUtf8(frame));
    return true;
}

void WebSocket::close()
{
    // Raised first, so calls already queued no longer match and send() refuses new frames. With
    // the signals cut below, a close from this side does not reach onDisconnected. Requests still
    // waiting are left to their timers or the destructor.
    ++m_generation;
    if (diagnosticsOn())
        log(LogLevel::Event, QStringLiteral("[mic] protoo-websocket-close-called"),
            context({{QStringLiteral("pendingRequests"), pendingRequests()}}));
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
    }
}

} // namespace protoo
