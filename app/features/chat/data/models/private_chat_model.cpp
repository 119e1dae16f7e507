#include "features/chat/data/models/private_chat_model.h"

#include "features/chat/data/models/record_fields.h"

using namespace chat_json;

PrivateChatModel PrivateChatModel::fromJson(const QJsonObject& json) { return model_detail::readLenient<PrivateChatModel>(json); }

Result<PrivateChatModel> PrivateChatModel::tryFromJson(const QJsonObject& json)
{
    return model_detail::readStrict<PrivateChatModel>(json);
}

PrivateChatModel PrivateChatModel::fromJsonValue(const QJsonValue& json) { return readValueLenient<PrivateChatModel>(json); }

Result<PrivateChatModel> PrivateChatModel::tryFromJsonValue(const QJsonValue& json)
{
    return readValueStrict<PrivateChatModel>(json);
}

PrivateChatModel PrivateChatModel::read(json::FieldReader& r)
{
    for (const auto* key : {"newMsgs", "isUser1Deleted", "isUser2Deleted", "_id", "roomRef", "key"})
        require(r, QLatin1String(key));
    PrivateChatModel c;
    c.newMsgs = r.integer(QStringLiteral("newMsgs"));
    c.isUser1Deleted = r.boolean(QStringLiteral("isUser1Deleted"));
    c.isUser2Deleted = r.boolean(QStringLiteral("isUser2Deleted"));
    c.id = r.text(QStringLiteral("_id"));
    c.roomRef = r.text(QStringLiteral("roomRef"));
    c.key = r.text(QStringLiteral("key"));
    c.user1Ref = requiredChild<RemoteUser>(r, QStringLiteral("user1Ref"));
    c.user2Ref = requiredChild<RemoteUser>(r, QStringLiteral("user2Ref"));
    c.last = optionalChild<LastMsgModel>(r, QStringLiteral("last"));
    return c;
}

QJsonObject PrivateChatModel::toJson() const
{
    return QJsonObject{
        {QStringLiteral("newMsgs"), newMsgs},
        {QStringLiteral("isUser1Deleted"), isUser1Deleted},
        {QStringLiteral("isUser2Deleted"), isUser2Deleted},
        {QStringLiteral("_id"), id},
        {QStringLiteral("roomRef"), roomRef},
        {QStringLiteral("key"), key},
        {QStringLiteral("user1Ref"), user1Ref.toJson()},
        {QStringLiteral("user2Ref"), user2Ref.toJson()},
        {QStringLiteral("last"), toJsonOrNull(last)},
    };
}

QString PrivateChatModel::toString() const
{
    const auto b = [](bool f) { return f ? QStringLiteral("true") : QStringLiteral("false"); };
    // Not the JSON form: that would carry the sender's token and password into a log.
    const QString lastText = last ? QStringLiteral("LastMsgModel{id: ") + last->id + QStringLiteral(", isRead: ")
            + b(last->isRead) + QStringLiteral(", body: ") + last->body.toString() + QStringLiteral("}")
                                  : QStringLiteral("null");
    return QStringLiteral("PrivateChatModel{newMsgs: ") + QString::number(newMsgs) + QStringLiteral(", isUser1Deleted: ")
        + b(isUser1Deleted) + QStringLiteral(", isUser2Deleted: ") + b(isUser2Deleted) + QStringLiteral(", id: ") + id
        + QStringLiteral(", roomRef: ") + roomRef + QStringLiteral(", key: ") + key + QStringLiteral(", user1Ref: ")
        + user1Ref.toString() + QStringLiteral(", user2Ref: ") + user2Ref.toString() + QStringLiteral(", last: ")
        + lastText + QStringLiteral("}");
}
