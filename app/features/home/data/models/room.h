#pragma once
// One room of the lobby's list. Rooms have no value equality: the lobby tells rooms apart by the
// record object (std::shared_ptr identity), so that a room listed by two groups stays two entries.

#include "features/home/data/models/inside_style.h"

#include "core/functions/json_fields.h"
#include "core/functions/result.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace lobby {

struct Room {
    std::optional<QString> sId;        // "_id"
    std::optional<QString> serial;
    std::optional<QString> meetingRef;
    std::optional<QString> name;
    std::optional<QString> icon;
    std::optional<bool> isGold;
    std::optional<bool> isSpecial;
    std::optional<bool> isMeeting;
    std::optional<QString> background; // card colours, parts joined by "|"
    std::optional<InsideStyle> insideStyle; // "inside_style"
    std::optional<QString> description;
    std::optional<qint64> lockStatus;  // "lock_status"
    std::optional<QString> lockMsg;    // "lock_msg"
    std::optional<QString> countryName; // "country_name"
    std::optional<QString> countryIcon; // "country_icon"
    qint64 usersCount = 0;             // "users_count", required
    std::optional<QString> font;
    std::optional<QString> parentRef;

    // Texts, flags and integers must have their kind or be null; "users_count" must be there.
    static Result<Room> tryFromJson(const QJsonObject& json);
    static Room read(json::FieldReader& r);
    // Every key; "inside_style" only when present.
    QJsonObject toJson() const;
    // "Room{sId: ..., serial: ..., ..., parentRef: ...}" for console lines.
    QString toString() const;
};

using RoomPtr = std::shared_ptr<Room>;

} // namespace lobby
