#include "socket_io_client.h"

#include "engine_io_handshake.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkRequest>
#include <QtWebSockets/QWebSocket>

#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcSocketIo, "morvex.socketio", QtWarningMsg)

namespace {

// Names the server side gives a meaning of its own; sending them would confuse it.
const QStringList kReservedEmitNames = {
    QStringLiteral("connect"),       QStringLiteral("connect_error"), QStringLiteral("disconnect"),
    QStringLiteral("disconnecting"), QStringLiteral("newListener"),   QStringLiteral("removeListener"),
};

// How long a graceful close may take before the connection is cut.
constexpr int kCloseGraceMs = 1000;

// The largest WebSocket message taken: text frames of the service reach some megabytes (room lists),
// binary ones are bounded much lower by SocketIoPacket::kMaxAttachmentBytes.
constexpr quint64 kMaxMessageBytes = 16 * 1024 * 1024;

const QString kTransportClose = QStringLiteral("transport close");
const QString kTransportError = QStringLiteral("transport error");
const QString kPingTimeout = QStringLiteral("ping timeout");
const QString kConnectTimeout = QStringLiteral("timeout");
const QString kParseError = QStringLiteral("parse error");

const SocketIoClient::AckReply kNoReply = [](const QJsonArray&) {};

} // namespace

SocketIoClient::SocketIoClient(const QUrl& base, SocketIoOptions options, QObject* parent)
    : QObject(parent),
      m_base(base),
      m_options(std::move(options)),
      m_pingTimer(new QTimer(this)),
      m_connectTimer(new QTimer(this)),
      m_reconnectTimer(new QTimer(this))
{
    for (QTimer* t : {m_pingTimer, m_connectTimer, m_reconnectTimer})
        t->setSingleShot(true);
    QObject::connect(m_pingTimer, &QTimer::timeout, this, [this] { onLost(kPingTimeout, true); });
    QObject::connect(m_connectTimer, &QTimer::timeout, this, [this] { onLost(kConnectTimeout, true); });
    QObject::connect(m_reconnectTimer, &QTimer::timeout, this, [this] {
        const int attempt = m_attempts;
        QPointer<SocketIoClient> guard(this);
        emit reconnectAttempt(attempt);
        if (!guard || !notify(QStringLiteral("reconnect_attempt"), {attempt}))
            return;
        // A listener may have called disconnect() or connect() meanwhile.
        if (m_active && !m_ws)
            open();
    });
    if (m_options.autoConnect)
        connect();
}

SocketIoClient::~SocketIoClient()
{
    m_listeners.clear();
    m_anyListeners.clear();
    if (m_ws) {
        QObject::disconnect(m_ws, nullptr, this, nullptr);
        delete std::exchange(m_ws, nullptr);
    }
}

void SocketIoClient::connect()
{
    if (m_active && (m_ws || m_reconnectTimer->isActive()))
        return;
    m_active = true;
    open();
}

void SocketIoClient::disconnect()
{
    const bool wasConnected = m_connected;
    if (wasConnected) {
        SocketIoPacket bye;
        bye.type = SocketIoPacket::Disconnect;
        send(bye.encode());
    }
    m_active = false;
    m_reconnecting = false;
    m_attempts = 0;
    m_reconnectTimer->stop();
    dropTransport(wasConnected);
    m_connected = false;
    m_id.clear();
    clearAcksNotQueued();
    if (wasConnected) {
        const QString reason = QStringLiteral("io client disconnect");
        QPointer<SocketIoClient> guard(this);
        emit disconnected(reason);
        if (guard)
            notify(QStringLiteral("disconnect"), {reason});
    }
}

void SocketIoClient::dispose()
{
    // Listeners go first: whoever disposes is tearing down and wants no more calls.
    m_listeners.clear();
    m_anyListeners.clear();
    m_queue.clear();
    m_acks.clear();
    disconnect();
}

void SocketIoClient::on(const QString& event, Listener listener)
{
    if (!listener)
        return;
    m_listeners[event].append([l = std::move(listener)](const QJsonArray& args, const AckReply&) { l(args); });
}

void SocketIoClient::onWithAck(const QString& event, AckListener listener)
{
    if (listener)
        m_listeners[event].append(std::move(listener));
}

void SocketIoClient::off(const QString& event)
{
    m_listeners.remove(event);
}

void SocketIoClient::onAny(AnyListener listener)
{
    if (listener)
        m_anyListeners.append(std::move(listener));
}

void SocketIoClient::offAny()
{
    m_anyListeners.clear();
}

void SocketIoClient::emitEvent(const QString& event, const QJsonArray& args)
{
    if (std::optional<SocketIoPacket> packet = eventPacket(event, args))
        queueOrSend(*packet);
}

void SocketIoClient::emitWithAck(const QString& event, const QJsonArray& args, AckCallback ack)
{
    std::optional<SocketIoPacket> packet = eventPacket(event, args);
    if (!packet)
        return;
    packet->id = m_nextAckId++;
    if (ack)
        m_acks.insert(*packet->id, std::move(ack));
    queueOrSend(*packet);
}

std::optional<SocketIoPacket> SocketIoClient::eventPacket(const QString& event, const QJsonArray& args)
{
    if (kReservedEmitNames.contains(event)) {
        reportError(QStringLiteral("\"%1\" is a reserved event name").arg(event));
        return std::nullopt;
    }
    QJsonArray data = args;
    data.prepend(event);
    SocketIoPacket packet;
    packet.type = SocketIoPacket::Event;
    packet.data = data;
    return packet;
}

void SocketIoClient::open()
{
    dropTransport();
    m_transportError.clear();
    m_pingWatchdogMs = 0;
    const quint64 generation = ++m_generation;
    m_ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // A larger message is refused as it starts, before it is held in memory; the connection is
    // then closed, since the rest of the message cannot be passed over.
    m_ws->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    m_ws->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    QObject::connect(m_ws, &QWebSocket::textMessageReceived, this, &SocketIoClient::onTextFrame);
    QObject::connect(m_ws, &QWebSocket::binaryMessageReceived, this, &SocketIoClient::onBinaryFrame);
    QObject::connect(m_ws, &QWebSocket::disconnected, this, [this] {
        onLost(m_transportError.isEmpty() ? kTransportClose : kTransportError, true);
    });
    QObject::connect(m_ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, generation](QAbstractSocket::SocketError code) {
                         if (code != QAbstractSocket::RemoteHostClosedError)
                             m_transportError = m_ws->errorString();
                         // Not every failure is followed by disconnected(); make sure the loss is seen.
                         QTimer::singleShot(0, this, [this, generation] {
                             if (m_ws && generation == m_generation
                                 && m_ws->state() == QAbstractSocket::UnconnectedState)
                                 onLost(m_transportError.isEmpty() ? kTransportClose : kTransportError, true);
                         });
                     });

    QNetworkRequest request(socketIoUrl(m_base, m_options));
    for (const auto& [name, value] : m_options.extraHeaders)
        request.setRawHeader(name, value);
    // Host and path only: the query may carry passwords.
    qCDebug(lcSocketIo) << "opening" << m_base.host() << m_base.port() << m_options.path;
    if (m_options.timeoutMs > 0)
        m_connectTimer->start(m_options.timeoutMs);
    m_ws->open(request);
}

void SocketIoClient::onTextFrame(const QString& frame)
{
    m_framesToSkip = 0;  // the attachments of a dropped packet ended early; that was reported
    if (m_binaryPacket) {
        m_binaryPacket.reset();
        m_binaryFrames.clear();
        m_binaryBytes = 0;
        if (!reportError(QStringLiteral("binary attachment missing")))
            return;
    }
    if (frame.isEmpty()) {
        reportError(QStringLiteral("empty frame"));
        return;
    }
    switch (frame.at(0).unicode()) {
    case u'0':
        onEngineOpen(QStringView(frame).sliced(1));
        break;
    case u'1':
        onLost(kTransportClose, true);
        break;
    case u'2':
        if (m_ws) {
            QString pong = frame;  // a pong carries the ping's payload back
            pong[0] = u'3';
            m_ws->sendTextMessage(pong);
        }
        restartPingTimer();
        break;
    case u'3':
    case u'5':
    case u'6':
        // pong, upgrade and noop mean nothing on a WebSocket-only connection.
        break;
    case u'4': {
        QString reason;
        std::optional<SocketIoPacket> packet = SocketIoPacket::decode(QStringView(frame).sliced(1), &reason);
        if (!packet) {
            reportError(QStringLiteral("malformed packet: %1").arg(reason));
            return;
        }
        QPointer<SocketIoClient> guard(this);
        m_currentFrame = frame;  // shared, not copied
        onPacket(std::move(*packet));
        if (guard)
            m_currentFrame.clear();
        break;
    }
    default:
        reportError(QStringLiteral("unknown frame type"));
    }
}

void SocketIoClient::onBinaryFrame(const QByteArray& frame)
{
    if (m_framesToSkip > 0) {
        --m_framesToSkip;
        return;
    }
    if (!m_binaryPacket) {
        reportError(QStringLiteral("unexpected binary frame"));
        return;
    }
    m_binaryFrames.append(frame);
    m_binaryBytes += frame.size();
    if (m_binaryBytes > SocketIoPacket::kMaxAttachmentBytes) {
        // The packet is dropped, not the connection: its remaining attachments are let pass.
        m_framesToSkip = m_binaryPacket->attachments - int(m_binaryFrames.size());
        m_binaryPacket.reset();
        m_binaryFrames.clear();
        m_binaryBytes = 0;
        reportError(QStringLiteral("binary attachments over %1 bytes dropped").arg(SocketIoPacket::kMaxAttachmentBytes));
        return;
    }
    if (m_binaryFrames.size() < m_binaryPacket->attachments)
        return;
    m_binaryBytes = 0;
    SocketIoPacket packet = std::move(*m_binaryPacket);
    m_binaryPacket.reset();
    const QList<QByteArray> frames = std::exchange(m_binaryFrames, {});
    QString reason;
    if (!packet.attachBinary(frames, &reason)) {
        reportError(reason);
        return;
    }
    handlePacket(packet);
}

void SocketIoClient::onEngineOpen(QStringView payload)
{
    const std::optional<EngineIoHandshake> handshake = EngineIoHandshake::parse(payload);
    if (!handshake) {
        if (reportError(QStringLiteral("malformed handshake")))
            onLost(kParseError, true);
        return;
    }
    m_pingWatchdogMs = handshake->watchdogMs();
    restartPingTimer();
    SocketIoPacket hello;
    hello.type = SocketIoPacket::Connect;
    send(hello.encode());
}

void SocketIoClient::onPacket(SocketIoPacket packet)
{
    if (packet.isBinary() && packet.attachments > 0) {
        m_binaryPacket = std::move(packet);
        m_binaryFrames.clear();
        m_binaryBytes = 0;
        return;
    }
    handlePacket(packet);
}

void SocketIoClient::handlePacket(const SocketIoPacket& packet)
{
    if (packet.nsp != QLatin1String("/")) {
        qCDebug(lcSocketIo) << "ignoring a packet for namespace" << packet.nsp;
        return;
    }
    switch (packet.type) {
    case SocketIoPacket::Connect:
        onServerConnect(packet.data);
        break;
    case SocketIoPacket::Disconnect:
        if (m_connected)
            onLost(QStringLiteral("io server disconnect"), false);
        break;
    case SocketIoPacket::ConnectError:
        onRejected(packet.data.isString()
                       ? QJsonValue(QJsonObject{{QStringLiteral("message"), packet.data}})
                       : packet.data);
        break;
    case SocketIoPacket::Event:
    case SocketIoPacket::BinaryEvent:
        onEvent(packet);
        break;
    case SocketIoPacket::Ack:
    case SocketIoPacket::BinaryAck:
        onAck(packet);
        break;
    }
}

void SocketIoClient::onServerConnect(const QJsonValue& data)
{
    if (m_connected)
        return;
    m_connectTimer->stop();
    const bool wasReconnecting = m_reconnecting;
    const int attempt = m_attempts;
    m_connected = true;
    m_reconnecting = false;
    m_attempts = 0;
    m_id = data.toObject().value(QLatin1String("sid")).toString();
    qCDebug(lcSocketIo) << "connected" << m_options.path;

    // Queued packets leave before the notification, ahead of anything its listeners emit.
    const QList<Queued> queued = std::exchange(m_queue, {});
    for (const Queued& q : queued)
        send(q.frame);

    QPointer<SocketIoClient> guard(this);
    if (wasReconnecting) {
        emit reconnected(attempt);
        if (!guard || !notify(QStringLiteral("reconnect"), {attempt}))
            return;
    }
    emit connected();
    if (guard)
        notify(QStringLiteral("connect"), {});
}

void SocketIoClient::onEvent(const SocketIoPacket& packet)
{
    QJsonArray args = packet.data.toArray();
    const QString name = args.takeAt(0).toString();

    AckReply reply = kNoReply;
    if (packet.id) {
        QPointer<SocketIoClient> self(this);
        const quint64 generation = m_generation;
        const qint64 id = *packet.id;
        auto sent = std::make_shared<bool>(false);
        reply = [self, generation, id, sent](const QJsonArray& ackArgs) {
            // An id means nothing on a later connection, so a late reply is dropped.
            if (*sent || !self || self->m_generation != generation || !self->m_connected)
                return;
            *sent = true;
            SocketIoPacket ack;
            ack.type = SocketIoPacket::Ack;
            ack.id = id;
            ack.data = ackArgs;
            self->send(ack.encode());
        };
    }

    QPointer<SocketIoClient> guard(this);
    const QList<AnyListener> any = m_anyListeners;
    for (const AnyListener& listener : any) {
        listener(name, args);
        if (!guard)
            return;
    }
    const QList<AckListener> listeners = m_listeners.value(name);
    for (const AckListener& listener : listeners) {
        listener(args, reply);
        if (!guard)
            return;
    }
}

void SocketIoClient::onAck(const SocketIoPacket& packet)
{
    if (!packet.id) {
        reportError(QStringLiteral("acknowledgement without id"));
        return;
    }
    AckCallback callback = m_acks.take(*packet.id);
    if (!callback) {
        qCDebug(lcSocketIo) << "acknowledgement for no pending request" << *packet.id;
        return;
    }
    callback(packet.data.toArray());
}

void SocketIoClient::onLost(const QString& reason, bool mayReconnect)
{
    const bool wasConnected = m_connected;
    const QString description = m_transportError;
    dropTransport();
    m_connected = false;
    m_id.clear();
    clearAcksNotQueued();
    const bool retry = mayReconnect && m_options.reconnection && m_active;
    if (!retry) {
        m_active = false;
        m_reconnecting = false;
        m_attempts = 0;
    }
    qCDebug(lcSocketIo) << "connection lost:" << reason << m_options.path;

    QPointer<SocketIoClient> guard(this);
    if (wasConnected) {
        emit disconnected(reason);
        if (!guard || !notify(QStringLiteral("disconnect"), {reason}))
            return;
    } else {
        QJsonObject err{{QStringLiteral("message"),
                         reason == kConnectTimeout ? kConnectTimeout : QStringLiteral("websocket error")}};
        if (!description.isEmpty())
            err.insert(QStringLiteral("description"), description);
        emit connectError(err);
        if (!guard || !notify(QStringLiteral("connect_error"), {err}))
            return;
    }
    // The listeners may have disconnected or connected again themselves.
    if (retry && m_active && !m_ws && !m_reconnectTimer->isActive())
        scheduleReconnect();
}

void SocketIoClient::onRejected(const QJsonValue& error)
{
    // A refusal is an answer, not a failure: trying again would only be refused again.
    dropTransport();
    m_connected = false;
    m_id.clear();
    m_active = false;
    m_reconnecting = false;
    m_attempts = 0;
    m_reconnectTimer->stop();
    QPointer<SocketIoClient> guard(this);
    emit connectError(error);
    if (guard)
        notify(QStringLiteral("connect_error"), {error});
}

void SocketIoClient::dropTransport(bool graceful)
{
    m_pingTimer->stop();
    m_connectTimer->stop();
    m_binaryPacket.reset();
    m_binaryFrames.clear();
    m_binaryBytes = 0;
    m_framesToSkip = 0;
    if (!m_ws)
        return;
    QWebSocket* ws = std::exchange(m_ws, nullptr);
    QObject::disconnect(ws, nullptr, this, nullptr);
    if (graceful) {
        QObject::connect(ws, &QWebSocket::disconnected, ws, &QObject::deleteLater);
        QTimer::singleShot(kCloseGraceMs, ws, [ws] {
            ws->abort();
            ws->deleteLater();
        });
        ws->close();
    } else {
        // Later, because this may run inside one of the socket's own signals.
        QTimer::singleShot(0, ws, [ws] {
            ws->abort();
            ws->deleteLater();
        });
    }
}

void SocketIoClient::scheduleReconnect()
{
    if (m_options.reconnectionAttempts >= 0 && m_attempts >= m_options.reconnectionAttempts) {
        m_active = false;
        m_reconnecting = false;
        m_attempts = 0;
        QPointer<SocketIoClient> guard(this);
        emit reconnectFailed();
        if (guard)
            notify(QStringLiteral("reconnect_failed"), {});
        return;
    }
    const int delay = socketIoReconnectDelayMs(m_options, m_attempts, QRandomGenerator::global()->generateDouble());
    ++m_attempts;
    m_reconnecting = true;
    m_reconnectTimer->start(delay);
}

void SocketIoClient::send(const QString& socketIoFrame)
{
    if (m_ws)
        m_ws->sendTextMessage(QLatin1Char('4') + socketIoFrame);
}

void SocketIoClient::queueOrSend(const SocketIoPacket& packet)
{
    if (m_connected)
        send(packet.encode());
    else
        m_queue.append({packet.encode(), packet.id});
}

void SocketIoClient::clearAcksNotQueued()
{
    QSet<qint64> queued;
    for (const Queued& q : std::as_const(m_queue)) {
        if (q.ackId)
            queued.insert(*q.ackId);
    }
    m_acks.removeIf([&queued](QHash<qint64, AckCallback>::iterator it) { return !queued.contains(it.key()); });
}

void SocketIoClient::restartPingTimer()
{
    // Zero until the handshake arrived: before that the connect timer watches the connection.
    if (m_pingWatchdogMs > 0)
        m_pingTimer->start(m_pingWatchdogMs);
}

bool SocketIoClient::notify(const QString& name, const QJsonArray& args)
{
    const QList<AckListener> listeners = m_listeners.value(name);
    QPointer<SocketIoClient> guard(this);
    for (const AckListener& listener : listeners) {
        listener(args, kNoReply);
        if (!guard)
            return false;
    }
    return true;
}

bool SocketIoClient::reportError(const QString& message)
{
    qCWarning(lcSocketIo) << message;
    QPointer<SocketIoClient> guard(this);
    emit error(message);
    return guard && notify(QStringLiteral("error"), {message});
}
