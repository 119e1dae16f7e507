#include "features/chat/presentation/bloc/enter_model.h"

#include "core/functions/json_read.h"

#include <QtCore/QJsonArray>

namespace {

QList<RemoteUser> userList(const QJsonValue& list)
{
    QList<RemoteUser> out;
    for (const auto& item : list.toArray()) {
        if (item.isObject())
            out.append(RemoteUser::fromJson(item.toObject()));
    }
    return out;
}

} // namespace

QStringList jsonIdList(const QJsonValue& list)
{
    QStringList out;
    for (const auto& item : list.toArray()) {
        if (item.isString() || item.isDouble() || item.isBool())
            out.append(json::toString(item));
    }
    return out;
}

Result<EnterModel> EnterModel::fromJson(const QJsonValue& payload)
{
    if (!payload.isObject())
        return Result<EnterModel>::failure(QStringLiteral("entry answer is not a map"));
    const QJsonObject o = payload.toObject();
    if (!o.value(QStringLiteral("room")).isObject())
        return Result<EnterModel>::failure(QStringLiteral("entry answer without a room map"));

    EnterModel m;
    m.room = RoomModel::fromJson(o.value(QStringLiteral("room")).toObject());
    if (o.value(QStringLiteral("user")).isObject())
        m.user = RemoteUser::fromJson(o.value(QStringLiteral("user")).toObject());
    if (o.value(QStringLiteral("member")).isObject())
        m.member = FileModel::fromJson(o.value(QStringLiteral("member")).toObject());
    m.users = userList(o.value(QStringLiteral("users")));
    m.waitingUsers = userList(o.value(QStringLiteral("waiting_users")));
    m.micQueue = jsonIdList(o.value(QStringLiteral("micQueue")));
    m.speakers = jsonIdList(o.value(QStringLiteral("speakers")));
    m.mutedList = jsonIdList(o.value(QStringLiteral("muted-list")));
    m.mutedSpeakers = jsonIdList(o.value(QStringLiteral("mutedSpeakers")));
    return Result<EnterModel>::success(std::move(m));
}
