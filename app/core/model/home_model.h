#pragma once
// One rendered entry of a message list (public chat, private chat, notices): its keys and the view
// data that the list's delegate chooser draws.

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

struct MessageRowRecord;
bool sameMessageRecord(const std::shared_ptr<const MessageRowRecord>& a, const std::shared_ptr<const MessageRowRecord>& b);

struct HomeModel {
    std::optional<QString> id;       // the server's "_id", or the temporary key of an unconfirmed message
    std::optional<QString> key;      // the key the row is shown under (the chat key of private rows)
    std::optional<QString> clientId; // the message's client id
    QVariantMap view;                // the built row of a notice, title or picture: its kind and what it shows
    std::shared_ptr<const MessageRowRecord> message = {}; // a message row's record (its view is then empty)

    bool operator==(const HomeModel& o) const
    {
        return id == o.id && key == o.key && clientId == o.clientId && view == o.view && sameMessageRecord(message, o.message);
    }
};
