/*
 * Reads one group with its rooms from JSON and writes it back. The rooms go through
 * readRecordList, which gives every map element a reader of its own and hands it back to the
 * group's reader under a path such as rooms[2].
 */
#include "features/home/data/models/country.h"

#include "features/chat/data/models/record_fields.h"

#include <QtCore/QJsonArray>

namespace lobby {

using namespace chat_json;

Result<Country> Country::tryFromJson(const QJsonObject& json)
{
    return model_detail::readStrict<Country>(json);
}

// Stores order as it comes, so -1 is still in place here, and leaves userTotal at 0; both wait for
// the home controller's summing.
Country Country::read(json::FieldReader& r)
{
    Country v;
    v.sId = optText(r, QStringLiteral("_id"));
    v.name = optText(r, QStringLiteral("name"));
    v.type = optInteger(r, QStringLiteral("type"));
    v.icon = optText(r, QStringLiteral("icon"));
    v.background = optText(r, QStringLiteral("background"));
    v.font = optText(r, QStringLiteral("font"));
    v.rooms = readRecordList<Room>(r, QStringLiteral("rooms"));
    v.order = optInteger(r, QStringLiteral("order"));
    return v;
}

QJsonObject Country::toJson() const
{
    // A group without rooms is written with an empty array, not null.
    QJsonArray roomList;
    for (const RoomPtr& room : rooms)
        roomList.append(room->toJson());
    return QJsonObject{
        {QStringLiteral("_id"), orNull(sId)},
        {QStringLiteral("name"), orNull(name)},
        {QStringLiteral("type"), orNull(type)},
        {QStringLiteral("icon"), orNull(icon)},
        {QStringLiteral("background"), orNull(background)},
        {QStringLiteral("font"), orNull(font)},
        {QStringLiteral("rooms"), roomList},
        {QStringLiteral("order"), orNull(order)},
    };
}

} // namespace lobby
