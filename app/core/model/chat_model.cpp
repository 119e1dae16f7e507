/*
 * Turns a chat record into a ChatModel and back; both entry points run the same read, and only the
 * strict one turns the reader's errors into a failure.
 */
#include "core/model/chat_model.h"

#include "core/model/record_reading.h"

ChatModel ChatModel::fromJson(const QJsonObject& json) { return model_detail::readLenient<ChatModel>(json); }

Result<ChatModel> ChatModel::tryFromJson(const QJsonObject& json) { return model_detail::readStrict<ChatModel>(json); }

ChatModel ChatModel::read(json::FieldReader& r)
{
    ChatModel m;
    m.name = r.requiredText(QStringLiteral("name"));
    m.id = r.requiredText(QStringLiteral("_id"));
    return m;
}

QJsonObject ChatModel::toJson() const
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("_id"), id}};
}
