#include "features/chat/data/socket/socket_manager.h"

#include "core/constants/system_settings.h"
#include "socket_io_client.h"
#include "socket_io_options.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

SocketIoClient* SocketManager::getInstanceAndConnect(const SocketQuery& query, QObject* parent)
{
    if (m_socket)
        return m_socket;
    // autoConnect is on in the options: the socket starts connecting from its constructor.
    m_socket = new SocketIoClient(origin(), options(query), parent);
    return m_socket;
}

SocketIoOptions SocketManager::options(const SocketQuery& query)
{
    SocketIoOptions options;  // path "/socket.io", reconnection unbounded, 1 s to 5 s, 0.5, 20 s
    options.autoConnect = true;
    options.query.reserve(query.size());
    for (const auto& [key, value] : query)
        options.query.append({key, queryText(value)});
    return options;
}

std::optional<QString> SocketManager::queryText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // The shortest form that reads back, as a script would print the number.
        const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(json.mid(1, json.size() - 2));
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

QUrl SocketManager::origin()
{
    const QUrl rest = SystemSettings::instance().restBase();
    QUrl url;
    url.setScheme(rest.scheme());
    url.setHost(rest.host());
    url.setPort(rest.port());
    return url;
}
