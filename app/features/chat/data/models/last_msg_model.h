#pragma once
// The last message of a private chat, with its read and per-party deletion flags.

#include "core/functions/json_fields.h"
#include "core/functions/result.h"
#include "features/chat/data/models/msg_model.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

struct LastMsgModel {
    bool isRead = false;
    bool isUser1Deleted = false;
    bool isUser2Deleted = false;
    QString id;      // "_id"
    QString chatRef; // the private chat's id
    QString userRef; // the sender's id
    MsgModel body;

    // Lenient: never fails; missing or mistyped values give false, empty texts and a message
    // read from an empty map.
    static LastMsgModel fromJson(const QJsonObject& json);
    // Strict: every key is required, "body" as a message that MsgModel accepts.
    static Result<LastMsgModel> tryFromJson(const QJsonObject& json);
    static LastMsgModel fromJsonValue(const QJsonValue& json);
    static Result<LastMsgModel> tryFromJsonValue(const QJsonValue& json);
    static LastMsgModel read(json::FieldReader& r);
    // "isRead", "isUser1Deleted", "isUser2Deleted", "_id", "chatRef", "userRef", "body".
    QJsonObject toJson() const;
};
