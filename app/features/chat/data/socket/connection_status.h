#pragma once
// The connection state whose name is the state text the room controllers keep ("CONNECTED").
// The controllers' other state texts ("RECONNECTING", "DISCONNECTED", "ERROR_CONNECTION", "HOLD")
// are their own.

#include <QtCore/QString>

enum class ConnectionStatus { CONNECTED };

inline QString connectionStatusName(ConnectionStatus status)
{
    switch (status) {
    case ConnectionStatus::CONNECTED:
        return QStringLiteral("CONNECTED");
    }
    return {};
}
