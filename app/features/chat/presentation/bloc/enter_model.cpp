/*
 * Turns the server's entry answer into an EnterModel in two passes. The first checks the shape of
 * the payload and returns a failure at the first key that does not fit; the second converts, and
 * runs only when every check has passed, so no partly filled model reaches the caller. Some keys
 * are checked without being stored in the model. The two list helpers are lenient by themselves
 * and skip entries they cannot use.
 */
#include "features/chat/presentation/bloc/enter_model.h"

#include "core/functions/json_read.h"

#include <QtCore/QJsonArray>

#include <algorithm>

namespace {

QList<RemoteUser> userList(const QJsonValue& list)
{
    // Anything but an array reads as an empty one here, which is how an absent or null
    // "waiting_users" ends up as an empty list.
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
        // Order and duplicates are kept, but skipped entries leave no gap: ["a", null, "b"] gives
        // two ids, with "b" at position 1.
        if (item.isString() || item.isDouble() || item.isBool())
            out.append(json::toString(item));
    }
    return out;
}

Result<EnterModel> EnterModel::fromJson(const QJsonValue& payload)
{
    using Failure = Result<EnterModel>;
    // An undefined or null payload ends here too.
    if (!payload.isObject())
        return Failure::failure(QStringLiteral("entry answer is not a map"));
    const QJsonObject o = payload.toObject();

    // Required keys must be present with their type; optional ones may be absent or null but,
    // when given, must still have their type. A half answer would open a room without its lists.
    const auto wrongType = [](const char* key, const char* expected) {
        return Failure::failure(QStringLiteral("entry answer: \"%1\" is not %2")
                                    .arg(QLatin1String(key), QLatin1String(expected)));
    };
    // An empty list passes, since there is no entry to object to; [{}, 3] fails because of the 3.
    const auto isListOfMaps = [](const QJsonValue& v) {
        if (!v.isArray())
            return false;
        const QJsonArray items = v.toArray();
        return std::all_of(items.begin(), items.end(), [](const QJsonValue& item) { return item.isObject(); });
    };
    const auto absent = [&o](const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        return v.isUndefined() || v.isNull();
    };

    // A missing key reads as undefined and fails like a wrong type. The checks run in order and
    // only the first failure is reported: without both "user" and "room" the error is: entry
    // answer: "user" is not a map.
    if (!o.value(QLatin1String("user")).isObject())
        return wrongType("user", "a map");
    if (!absent("member") && !o.value(QLatin1String("member")).isObject())
        return wrongType("member", "a map");
    if (!o.value(QLatin1String("room")).isObject())
        return wrongType("room", "a map");
    if (!isListOfMaps(o.value(QLatin1String("users"))))
        return wrongType("users", "a list of maps");
    if (!absent("waiting_users") && !isListOfMaps(o.value(QLatin1String("waiting_users"))))
        return wrongType("waiting_users", "a list of maps");
    if (!isListOfMaps(o.value(QLatin1String("private_chats"))))
        return wrongType("private_chats", "a list of maps");
    // Only the list itself is checked, not its entries; jsonIdList later drops those that are not
    // ids.
    for (const char* key : {"micQueue", "speakers", "muted-list"}) {
        if (!o.value(QLatin1String(key)).isArray())
            return wrongType(key, "a list");
    }
    if (!absent("mutedSpeakers") && !o.value(QLatin1String("mutedSpeakers")).isArray())
        return wrongType("mutedSpeakers", "a list");
    for (const char* key : {"link", "musicLink"}) {
        if (!absent(key) && !o.value(QLatin1String(key)).isObject())
            return wrongType(key, "a map");
    }
    for (const char* key : {"ludo", "billiards"}) {
        if (!absent(key) && !o.value(QLatin1String(key)).isBool())
            return wrongType(key, "a flag");
    }
    if (!o.value(QLatin1String("ok")).isBool())
        return wrongType("ok", "a flag");

    EnterModel m;
    m.room = RoomModel::fromJson(o.value(QStringLiteral("room")).toObject());
    m.user = RemoteUser::fromJson(o.value(QStringLiteral("user")).toObject());
    // Without this test an absent member would become a FileModel built from an empty object
    // instead of staying unset.
    if (o.value(QStringLiteral("member")).isObject())
        m.member = FileModel::fromJson(o.value(QStringLiteral("member")).toObject());
    m.users = userList(o.value(QStringLiteral("users")));
    m.waitingUsers = userList(o.value(QStringLiteral("waiting_users")));
    m.micQueue = jsonIdList(o.value(QStringLiteral("micQueue")));
    m.speakers = jsonIdList(o.value(QStringLiteral("speakers")));
    m.mutedList = jsonIdList(o.value(QStringLiteral("muted-list")));
    m.mutedSpeakers = jsonIdList(o.value(QStringLiteral("mutedSpeakers")));
    // Absent and null both read as false.
    m.billiards = o.value(QStringLiteral("billiards")).toBool(false);
    return Result<EnterModel>::success(std::move(m));
}
