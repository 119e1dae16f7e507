#pragma once
// An incoming private message ("new-private-msg") with the chat it belongs to.

#include "core/functions/json_fields.h"
#include "core/functions/result.h"
#include "features/chat/data/models/last_msg_model.h"
#include "features/chat/data/models/private_chat_model.h"

#include <QtCore/QJsonObject>

#include <optional>

struct PrivateMsgModel {
    PrivateChatModel chat;
    std::optional<LastMsgModel> msg;

    // Lenient: never fails; a "chat" that is not a map reads as an empty chat, a "msg" that is
    // not a map is absent.
    static PrivateMsgModel fromJson(const QJsonObject& json);
    // Strict: "chat" is required as a chat PrivateChatModel accepts; a present "msg" must be a
    // last message LastMsgModel accepts.
    static Result<PrivateMsgModel> tryFromJson(const QJsonObject& json);
    static PrivateMsgModel fromJsonValue(const QJsonValue& json);
    static Result<PrivateMsgModel> tryFromJsonValue(const QJsonValue& json);
    static PrivateMsgModel read(json::FieldReader& r);
    // "chat", then "msg" (null when absent).
    QJsonObject toJson() const;
};
