#pragma once
// A presence change: a member who entered ("new-user") or left ("dis-user") the room; the room
// controller also builds one of kind "myUser" for the own entry.

#include "core/functions/json_fields.h"
#include "core/functions/result.h"
#include "features/chat/data/models/remote_user.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

struct SubscribeUserModel {
    RemoteUser data;
    QString type;

    // Lenient: never fails; a "data" that is not a map reads as an empty user.
    static SubscribeUserModel fromJson(const QJsonObject& json);
    // Strict: "data" is required as a map and "type" as a text.
    static Result<SubscribeUserModel> tryFromJson(const QJsonObject& json);
    static SubscribeUserModel fromJsonValue(const QJsonValue& json);
    static Result<SubscribeUserModel> tryFromJsonValue(const QJsonValue& json);
    static SubscribeUserModel read(json::FieldReader& r);
    // "data", then "type".
    QJsonObject toJson() const;
};
