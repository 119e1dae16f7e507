#pragma once
// One chat of a room: its name and id.

#include "core/functions/json_fields.h"
#include "core/functions/result.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

struct ChatModel {
    QString name;
    QString id; // "_id"

    // Lenient: wrong types and missing keys give defaults.
    static ChatModel fromJson(const QJsonObject& json);
    // Strict: "name" and "_id" are required texts.
    static Result<ChatModel> tryFromJson(const QJsonObject& json);
    static ChatModel read(json::FieldReader& r);
    QJsonObject toJson() const;

    bool operator==(const ChatModel&) const = default;
};
