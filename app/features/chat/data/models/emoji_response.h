#pragma once
// An emoji as the server's emoji list gives it; every field may be absent.

#include "core/functions/json_fields.h"
#include "core/functions/result.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

struct EmojiResponse {
    std::optional<QString> id;   // "_id"
    std::optional<QString> key;  // the emoji's name (its code in message texts)
    std::optional<QString> path; // the image path
    std::optional<qint64> order;
    std::optional<QString> category;
    std::optional<QString> creationDate;
    std::optional<qint64> version; // "__v"

    // Lenient: never fails; a missing, null or unreadable value leaves its field absent.
    static EmojiResponse fromJson(const QJsonObject& json);
    // Strict: a present value of another type fails.
    static Result<EmojiResponse> tryFromJson(const QJsonObject& json);
    static EmojiResponse fromJsonValue(const QJsonValue& json);
    static EmojiResponse read(json::FieldReader& r);
    // "_id", "key", "path", "order", "category", "creationDate", "__v"; absent values as null.
    QJsonObject toJson() const;
};
