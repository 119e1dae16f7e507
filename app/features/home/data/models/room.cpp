/*
 * Converts one room between JSON and its record and prints it for the console. The read method
 * serves two paths: as an element of a group's list, where readRecordList supplies the reader, and
 * through tryFromJson for a single room, as the home controller does with a room_changed event.
 * Errors are left with the reader while read carries on and returns a record.
 */
#include "features/home/data/models/room.h"

#include "features/home/data/models/lobby_text.h"

#include "features/chat/data/models/record_fields.h"

namespace lobby {

using namespace chat_json;

Result<Room> Room::tryFromJson(const QJsonObject& json)
{
    return model_detail::readStrict<Room>(json);
}

Room Room::read(json::FieldReader& r)
{
    Room v;
    v.sId = optText(r, QStringLiteral("_id"));
    v.serial = optText(r, QStringLiteral("serial"));
    v.meetingRef = optText(r, QStringLiteral("meetingRef"));
    v.name = optText(r, QStringLiteral("name"));
    v.icon = optText(r, QStringLiteral("icon"));
    v.isGold = optFlag(r, QStringLiteral("isGold"));
    v.isSpecial = optFlag(r, QStringLiteral("isSpecial"));
    v.isMeeting = optFlag(r, QStringLiteral("isMeeting"));
    v.background = optText(r, QStringLiteral("background"));
    // When there is no nested style the field stays empty, toJson leaves the key out and toString
    // prints null.
    v.insideStyle = optionalChild<InsideStyle>(r, QStringLiteral("inside_style"));
    v.description = optText(r, QStringLiteral("description"));
    v.lockStatus = optInteger(r, QStringLiteral("lock_status"));
    v.lockMsg = optText(r, QStringLiteral("lock_msg"));
    v.countryName = optText(r, QStringLiteral("country_name"));
    v.countryIcon = optText(r, QStringLiteral("country_icon"));
    // Belongs with the next read: value_or(0) turns a missing count into 0, and without this check
    // that would pass as a room with no users and lower the group's total.
    require(r, QStringLiteral("users_count"));
    v.usersCount = optInteger(r, QStringLiteral("users_count")).value_or(0);
    v.font = optText(r, QStringLiteral("font"));
    v.parentRef = optText(r, QStringLiteral("parentRef"));
    return v;
}

QJsonObject Room::toJson() const
{
    QJsonObject out{
        {QStringLiteral("_id"), orNull(sId)},
        {QStringLiteral("serial"), orNull(serial)},
        {QStringLiteral("meetingRef"), orNull(meetingRef)},
        {QStringLiteral("name"), orNull(name)},
        {QStringLiteral("icon"), orNull(icon)},
        {QStringLiteral("isGold"), orNull(isGold)},
        {QStringLiteral("isSpecial"), orNull(isSpecial)},
        {QStringLiteral("isMeeting"), orNull(isMeeting)},
        {QStringLiteral("background"), orNull(background)},
        {QStringLiteral("description"), orNull(description)},
        {QStringLiteral("lock_status"), orNull(lockStatus)},
        {QStringLiteral("lock_msg"), orNull(lockMsg)},
        {QStringLiteral("country_name"), orNull(countryName)},
        {QStringLiteral("country_icon"), orNull(countryIcon)},
        {QStringLiteral("users_count"), usersCount},
        {QStringLiteral("font"), orNull(font)},
        {QStringLiteral("parentRef"), orNull(parentRef)},
    };
    // Added after the list because an initializer list cannot skip an entry; the other optional
    // fields keep their key through orNull.
    if (insideStyle)
        out.insert(QStringLiteral("inside_style"), insideStyle->toJson());
    return out;
}

QString Room::toString() const
{
    // The pieces are joined with +, so a name that holds %1 prints as it stands, which chained arg
    // calls would replace. Labels are the member names, not the JSON keys, and texts have no
    // quotes, so a room named "null" looks like one without a name.
    return QStringLiteral("Room{sId: ") + textOf(sId) + QStringLiteral(", serial: ") + textOf(serial)
        + QStringLiteral(", meetingRef: ") + textOf(meetingRef) + QStringLiteral(", name: ") + textOf(name)
        + QStringLiteral(", icon: ") + textOf(icon) + QStringLiteral(", isGold: ") + textOf(isGold)
        + QStringLiteral(", isSpecial: ") + textOf(isSpecial) + QStringLiteral(", isMeeting: ") + textOf(isMeeting)
        + QStringLiteral(", background: ") + textOf(background) + QStringLiteral(", insideStyle: ")
        + (insideStyle ? insideStyle->toString() : QStringLiteral("null")) + QStringLiteral(", description: ")
        + textOf(description) + QStringLiteral(", lockStatus: ") + textOf(lockStatus) + QStringLiteral(", lockMsg: ")
        + textOf(lockMsg) + QStringLiteral(", countryName: ") + textOf(countryName)
        + QStringLiteral(", countryIcon: ") + textOf(countryIcon) + QStringLiteral(", usersCount: ")
        + QString::number(usersCount) + QStringLiteral(", font: ") + textOf(font) + QStringLiteral(", parentRef: ")
        + textOf(parentRef) + QLatin1Char('}');
}

} // namespace lobby
