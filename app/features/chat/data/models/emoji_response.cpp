#include "features/chat/data/models/emoji_response.h"

#include "features/chat/data/models/record_fields.h"

using namespace chat_json;

EmojiResponse EmojiResponse::fromJson(const QJsonObject& json) { return model_detail::readLenient<EmojiResponse>(json); }

Result<EmojiResponse> EmojiResponse::tryFromJson(const QJsonObject& json)
{
    return model_detail::readStrict<EmojiResponse>(json);
}

EmojiResponse EmojiResponse::fromJsonValue(const QJsonValue& json) { return readValueLenient<EmojiResponse>(json); }

EmojiResponse EmojiResponse::read(json::FieldReader& r)
{
    EmojiResponse e;
    e.id = optText(r, QStringLiteral("_id"));
    e.key = optText(r, QStringLiteral("key"));
    e.path = optText(r, QStringLiteral("path"));
    e.order = optInteger(r, QStringLiteral("order"));
    e.category = optText(r, QStringLiteral("category"));
    e.creationDate = optText(r, QStringLiteral("creationDate"));
    e.version = optInteger(r, QStringLiteral("__v"));
    return e;
}

QJsonObject EmojiResponse::toJson() const
{
    return QJsonObject{
        {QStringLiteral("_id"), orNull(id)},
        {QStringLiteral("key"), orNull(key)},
        {QStringLiteral("path"), orNull(path)},
        {QStringLiteral("order"), orNull(order)},
        {QStringLiteral("category"), orNull(category)},
        {QStringLiteral("creationDate"), orNull(creationDate)},
        {QStringLiteral("__v"), orNull(version)},
    };
}
