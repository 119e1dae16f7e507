#include "features/chat/data/models/last_msg_model.h"

#include "features/chat/data/models/record_fields.h"

using namespace chat_json;

LastMsgModel LastMsgModel::fromJson(const QJsonObject& json) { return model_detail::readLenient<LastMsgModel>(json); }

Result<LastMsgModel> LastMsgModel::tryFromJson(const QJsonObject& json) { return model_detail::readStrict<LastMsgModel>(json); }

LastMsgModel LastMsgModel::fromJsonValue(const QJsonValue& json) { return readValueLenient<LastMsgModel>(json); }

Result<LastMsgModel> LastMsgModel::tryFromJsonValue(const QJsonValue& json) { return readValueStrict<LastMsgModel>(json); }

LastMsgModel LastMsgModel::read(json::FieldReader& r)
{
    for (const auto* key : {"isRead", "isUser1Deleted", "isUser2Deleted", "_id", "chatRef", "userRef"})
        require(r, QLatin1String(key));
    LastMsgModel m;
    m.isRead = r.boolean(QStringLiteral("isRead"));
    m.isUser1Deleted = r.boolean(QStringLiteral("isUser1Deleted"));
    m.isUser2Deleted = r.boolean(QStringLiteral("isUser2Deleted"));
    m.id = r.text(QStringLiteral("_id"));
    m.chatRef = r.text(QStringLiteral("chatRef"));
    m.userRef = r.text(QStringLiteral("userRef"));
    m.body = requiredChild<MsgModel>(r, QStringLiteral("body"));
    return m;
}

QJsonObject LastMsgModel::toJson() const
{
    return QJsonObject{
        {QStringLiteral("isRead"), isRead},
        {QStringLiteral("isUser1Deleted"), isUser1Deleted},
        {QStringLiteral("isUser2Deleted"), isUser2Deleted},
        {QStringLiteral("_id"), id},
        {QStringLiteral("chatRef"), chatRef},
        {QStringLiteral("userRef"), userRef},
        {QStringLiteral("body"), body.toJson()},
    };
}
