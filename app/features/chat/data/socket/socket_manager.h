#pragma once
// Builds the client socket of one chat connection: the backend origin on the REST port, WebSocket
// only, a connection of its own, connecting at once. Every connect uses a new SocketManager, so
// every connect gets a new socket.

#include "features/chat/data/socket/real_chat_repo.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>

class SocketIoClient;
struct SocketIoOptions;

class SocketManager {
public:
    // The cached socket, or a new one (parented to parent) that is already connecting.
    SocketIoClient* getInstanceAndConnect(const SocketQuery& query, QObject* parent = nullptr);

    // The connection query: each value as text, null and undefined as absent ("null" on the wire).
    static SocketIoOptions options(const SocketQuery& query);
    // The text form of one query value.
    static std::optional<QString> queryText(const QJsonValue& value);
    // Scheme and host of the backend setting with the REST port, no path.
    static QUrl origin();

private:
    QPointer<SocketIoClient> m_socket;
};
