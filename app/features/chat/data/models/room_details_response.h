#pragma once
// The answer envelope of the room-information endpoint.

#include "core/functions/json_fields.h"
#include "core/functions/result.h"
#include "features/chat/data/models/room_details.h"

#include <QtCore/QJsonObject>

#include <optional>

struct RoomDetailsResponse {
    std::optional<bool> ok;
    std::optional<RoomDetails> data; // read only from a map

    // Lenient: never fails; a "data" that is not a map is absent.
    static RoomDetailsResponse fromJson(const QJsonObject& json);
    // Strict: a present value of another type fails, in the details too.
    static Result<RoomDetailsResponse> tryFromJson(const QJsonObject& json);
    static RoomDetailsResponse fromJsonValue(const QJsonValue& json);
    static RoomDetailsResponse read(json::FieldReader& r);
    // "ok", then "data" only when present.
    QJsonObject toJson() const;
};
