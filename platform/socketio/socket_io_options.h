#pragma once
// Connection settings of a SocketIoClient, and the two pure rules derived from them: the address
// a connection opens and the wait before each reconnection attempt.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

struct SocketIoOptions {
    QString path = QStringLiteral("/socket.io");
    // Sent after EIO and transport, in this order; keys and values are percent-encoded as URI
    // components. An absent value travels as the text "null". Never logged: it may hold passwords.
    QList<QPair<QString, std::optional<QString>>> query;
    bool autoConnect = true;                 // connect from the constructor
    bool reconnection = true;                // reconnect after an unexpected loss
    int reconnectionAttempts = -1;           // -1: no limit
    int reconnectionDelayMs = 1000;          // first wait, doubled per attempt...
    int reconnectionDelayMaxMs = 5000;       // ...up to this
    double randomizationFactor = 0.5;        // each wait varies by up to this fraction
    int timeoutMs = 20000;                   // from opening until the server accepts; 0: no limit
    QList<QPair<QByteArray, QByteArray>> extraHeaders;  // added to the WebSocket upgrade request
};

// ws(s)://host:port<path>/?EIO=4&transport=websocket&<query>; https bases give wss.
QUrl socketIoUrl(const QUrl& base, const SocketIoOptions& options);

// Percent-encodes everything except A-Z a-z 0-9 - _ . ! ~ * ' ( ), as URI components are.
QByteArray encodeUriComponent(const QString& text);

// Wait before reconnection attempt number attempt (0 for the first), with random in [0, 1):
// delay × 2^attempt, moved down or up by at most randomizationFactor of itself, capped at the maximum.
int socketIoReconnectDelayMs(const SocketIoOptions& options, int attempt, double random);
