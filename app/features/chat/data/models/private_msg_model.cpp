#include "features/chat/data/models/private_msg_model.h"

#include "features/chat/data/models/record_fields.h"

using namespace chat_json;

PrivateMsgModel PrivateMsgModel::fromJson(const QJsonObject& json) { return model_detail::readLenient<PrivateMsgModel>(json); }

Result<PrivateMsgModel> PrivateMsgModel::tryFromJson(const QJsonObject& json)
{
    return model_detail::readStrict<PrivateMsgModel>(json);
}

PrivateMsgModel PrivateMsgModel::fromJsonValue(const QJsonValue& json) { return readValueLenient<PrivateMsgModel>(json); }

Result<PrivateMsgModel> PrivateMsgModel::tryFromJsonValue(const QJsonValue& json)
{
    return readValueStrict<PrivateMsgModel>(json);
}

PrivateMsgModel PrivateMsgModel::read(json::FieldReader& r)
{
    PrivateMsgModel m;
    m.chat = requiredChild<PrivateChatModel>(r, QStringLiteral("chat"));
    m.msg = optionalChild<LastMsgModel>(r, QStringLiteral("msg"));
    return m;
}

QJsonObject PrivateMsgModel::toJson() const
{
    return QJsonObject{{QStringLiteral("chat"), chat.toJson()}, {QStringLiteral("msg"), toJsonOrNull(msg)}};
}
