#include "features/chat/data/models/subscribe_user_model.h"

#include "features/chat/data/models/record_fields.h"

using namespace chat_json;

SubscribeUserModel SubscribeUserModel::fromJson(const QJsonObject& json)
{
    return model_detail::readLenient<SubscribeUserModel>(json);
}

Result<SubscribeUserModel> SubscribeUserModel::tryFromJson(const QJsonObject& json)
{
    return model_detail::readStrict<SubscribeUserModel>(json);
}

SubscribeUserModel SubscribeUserModel::fromJsonValue(const QJsonValue& json)
{
    return readValueLenient<SubscribeUserModel>(json);
}

Result<SubscribeUserModel> SubscribeUserModel::tryFromJsonValue(const QJsonValue& json)
{
    return readValueStrict<SubscribeUserModel>(json);
}

SubscribeUserModel SubscribeUserModel::read(json::FieldReader& r)
{
    SubscribeUserModel m;
    m.data = requiredChild<RemoteUser>(r, QStringLiteral("data"));
    m.type = r.requiredText(QStringLiteral("type"));
    return m;
}

QJsonObject SubscribeUserModel::toJson() const
{
    return QJsonObject{{QStringLiteral("data"), data.toJson()}, {QStringLiteral("type"), type}};
}
