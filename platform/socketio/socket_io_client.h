#pragma once
// Socket.IO client (protocol 5 over Engine.IO 4, WebSocket transport only) for the default
// namespace "/". Everything runs on the owner's event loop.
//
// Life cycle: connect() opens; an unexpected loss ("transport close", "transport error",
// "ping timeout") is followed by reconnection attempts with growing, randomised waits; the
// server's own disconnect ("io server disconnect"), a rejected connection (connect_error from
// the server) and disconnect() ("io client disconnect") are final until connect() is called again.
//
// Notifications arrive both as Qt signals and, under the reserved names below, as listeners
// registered with on(), with these arguments:
//   "connect"            []
//   "disconnect"         [reason]
//   "connect_error"      [error]   the server's refusal {"message", "data"?}, or a failure to reach it:
//                                  {"message": "websocket error" | "timeout", "description"?}
//   "reconnect_attempt"  [attempt] 1 for the first attempt after a loss
//   "reconnect"          [attempt] the attempt that succeeded
//   "reconnect_failed"   []        reconnectionAttempts were used up
//   "error"              [message] a malformed or unexpected frame (the connection carries on,
//                                  except after a malformed handshake), or an emit under a
//                                  reserved name ("connect", "disconnect", ...), which is not sent
// onAny() sees only events sent by the server.
//
// Emitting while not connected queues the packet; the queue goes out once, in order, as soon as
// the server accepts the connection. Acknowledgements still awaited when the connection is lost
// are dropped, except those of packets still queued. Binary attachments from the server arrive
// in the payload as {"$binary": base64 text}; a packet whose attachments hold more than
// SocketIoPacket::kMaxAttachmentBytes is dropped with an "error" notification, and a WebSocket
// message over 16 MiB closes the connection (which then reconnects as after any loss).
//
// connect() and disconnect() hide QObject's functions of those names inside this class; use
// QObject::connect / QObject::disconnect explicitly where both are meant.

#include "socket_io_options.h"
#include "socket_io_packet.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

class QTimer;
class QWebSocket;

class SocketIoClient : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(const QJsonArray& args)>;
    // Sends the acknowledgement the server asked for; only the first call counts.
    using AckReply = std::function<void(const QJsonArray& args)>;
    using AckListener = std::function<void(const QJsonArray& args, const AckReply& reply)>;
    using AnyListener = std::function<void(const QString& event, const QJsonArray& args)>;
    using AckCallback = std::function<void(const QJsonArray& ackArgs)>;

    // base: http(s)://host:port
    explicit SocketIoClient(const QUrl& base, SocketIoOptions options = {}, QObject* parent = nullptr);
    ~SocketIoClient() override;

    void connect();
    void disconnect();
    // disconnect() and forget every listener, queued packet and awaited acknowledgement.
    void dispose();

    bool isConnected() const { return m_connected; }
    bool isReconnecting() const { return m_reconnecting; }
    // The server-side socket id; empty while not connected.
    QString id() const { return m_id; }

    // Several listeners per name run in the order they were added.
    void on(const QString& event, Listener listener);
    // For events the server sends with an acknowledgement request; reply may be kept and called later.
    void onWithAck(const QString& event, AckListener listener);
    void off(const QString& event);
    void onAny(AnyListener listener);
    void offAny();

    void emitEvent(const QString& event, const QJsonArray& args = {});
    void emitWithAck(const QString& event, const QJsonArray& args, AckCallback ack);

signals:
    void connected();
    void disconnected(const QString& reason);
    void connectError(const QJsonValue& error);
    void reconnectAttempt(int attempt);
    void reconnected(int attempt);
    void reconnectFailed();
    void error(const QString& message);

public:
    // While event listeners run: the text frame that carried the event (keys in the sender's
    // order, which the parsed payload does not keep); empty for binary events and otherwise.
    QString currentEventFrame() const { return m_currentFrame; }

private:
    struct Queued {
        QString frame;
        std::optional<qint64> ackId;
    };

    void open();
    void onTextFrame(const QString& frame);
    void onBinaryFrame(const QByteArray& frame);
    void onEngineOpen(QStringView payload);
    void onPacket(SocketIoPacket packet);
    void handlePacket(const SocketIoPacket& packet);
    void onServerConnect(const QJsonValue& data);
    void onEvent(const SocketIoPacket& packet);
    void onAck(const SocketIoPacket& packet);
    // The connection is gone, or never came up: clean up, tell, and maybe try again.
    void onLost(const QString& reason, bool mayReconnect);
    void onRejected(const QJsonValue& error);
    // Lets go of the WebSocket; a graceful close lets queued frames reach the server first.
    void dropTransport(bool graceful = false);
    void scheduleReconnect();
    // The packet for an emit; nullopt (and an error notification) for a reserved name.
    std::optional<SocketIoPacket> eventPacket(const QString& event, const QJsonArray& args);
    void send(const QString& socketIoFrame);
    void queueOrSend(const SocketIoPacket& packet);
    void clearAcksNotQueued();
    void restartPingTimer();
    // Calls the listeners registered under a reserved name; false if this object died meanwhile.
    bool notify(const QString& name, const QJsonArray& args);
    bool reportError(const QString& message);

    QUrl m_base;
    SocketIoOptions m_options;
    QWebSocket* m_ws = nullptr;
    quint64 m_generation = 0;          // which WebSocket an AckReply belongs to
    QString m_transportError;
    bool m_active = false;             // the owner wants to be connected
    bool m_connected = false;
    bool m_reconnecting = false;
    int m_attempts = 0;
    QString m_id;
    int m_pingWatchdogMs = 0;          // from the handshake; 0 before it
    QTimer* m_pingTimer;
    QTimer* m_connectTimer;
    QTimer* m_reconnectTimer;
    qint64 m_nextAckId = 0;
    QHash<qint64, AckCallback> m_acks;
    QList<Queued> m_queue;
    std::optional<SocketIoPacket> m_binaryPacket;
    QList<QByteArray> m_binaryFrames;
    qsizetype m_binaryBytes = 0;       // held in m_binaryFrames
    int m_framesToSkip = 0;            // attachments still to come of a packet dropped as too large
    QHash<QString, QList<AckListener>> m_listeners;
    QList<AnyListener> m_anyListeners;
    QString m_currentFrame;
};
