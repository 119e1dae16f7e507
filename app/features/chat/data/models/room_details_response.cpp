#include "features/chat/data/models/room_details_response.h"

#include "features/chat/data/models/record_fields.h"

using namespace chat_json;

RoomDetailsResponse RoomDetailsResponse::fromJson(const QJsonObject& json)
{
    return model_detail::readLenient<RoomDetailsResponse>(json);
}

Result<RoomDetailsResponse> RoomDetailsResponse::tryFromJson(const QJsonObject& json)
{
    return model_detail::readStrict<RoomDetailsResponse>(json);
}

RoomDetailsResponse RoomDetailsResponse::fromJsonValue(const QJsonValue& json)
{
    return readValueLenient<RoomDetailsResponse>(json);
}

RoomDetailsResponse RoomDetailsResponse::read(json::FieldReader& r)
{
    RoomDetailsResponse out;
    out.ok = optFlag(r, QStringLiteral("ok"));
    out.data = optionalChild<RoomDetails>(r, QStringLiteral("data"));
    return out;
}

QJsonObject RoomDetailsResponse::toJson() const
{
    QJsonObject out{{QStringLiteral("ok"), orNull(ok)}};
    if (data)
        out.insert(QStringLiteral("data"), data->toJson());
    return out;
}
