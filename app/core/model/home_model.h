#pragma once
// One rendered entry of a message list (public chat, private chat, notices): its keys and the view
// data that the list's delegate chooser draws.

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>

struct HomeModel {
    std::optional<QString> id;       // the server's "_id", or the temporary key of an unconfirmed message
    std::optional<QString> key;      // the key the row is shown under (the chat key of private rows)
    std::optional<QString> clientId; // the message's client id
    QVariantMap view;                // the built row: its kind and what it shows

    bool operator==(const HomeModel&) const = default;
};
