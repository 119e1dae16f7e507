#pragma once
// A private chat between two members of a room.

#include "core/functions/json_fields.h"
#include "core/functions/result.h"
#include "features/chat/data/models/last_msg_model.h"
#include "features/chat/data/models/remote_user.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

struct PrivateChatModel {
    qint64 newMsgs = 0; // unread messages
    bool isUser1Deleted = false;
    bool isUser2Deleted = false;
    QString id;      // "_id"
    QString roomRef; // the room of the chat
    QString key;     // the chat key of the private-chat events and calls
    RemoteUser user1Ref;
    RemoteUser user2Ref;
    std::optional<LastMsgModel> last;

    // Lenient: never fails; missing or mistyped values give defaults, a party that is not a map
    // reads as an empty user, a "last" that is not a map is absent.
    static PrivateChatModel fromJson(const QJsonObject& json);
    // Strict: every key but "last" is required, the parties as maps, and a present "last" must
    // be a last message that LastMsgModel accepts.
    static Result<PrivateChatModel> tryFromJson(const QJsonObject& json);
    static PrivateChatModel fromJsonValue(const QJsonValue& json);
    static Result<PrivateChatModel> tryFromJsonValue(const QJsonValue& json);
    static PrivateChatModel read(json::FieldReader& r);
    // "newMsgs", "isUser1Deleted", "isUser2Deleted", "_id", "roomRef", "key", "user1Ref",
    // "user2Ref", "last" (null when absent).
    QJsonObject toJson() const;

    QString toString() const;
};
