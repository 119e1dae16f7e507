#pragma once
// One group of rooms in the lobby (mostly a country; type 4 is the sales group). Two groups are
// equal when their "_id" values are equal.

#include "features/home/data/models/room.h"

#include "core/functions/json_fields.h"
#include "core/functions/result.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace lobby {

struct Country {
    static constexpr qint64 kSalesGroupType = 4;
    // The order that asks for the group's user total instead.
    static constexpr qint64 kOrderByUsers = -1;

    std::optional<QString> sId; // "_id"
    std::optional<QString> name;
    std::optional<qint64> type;
    std::optional<QString> icon;
    std::optional<QString> background; // "r|g|b"
    std::optional<QString> font;
    QList<RoomPtr> rooms;              // answer order; empty when missing or null
    std::optional<qint64> order;       // higher first
    // Not read from JSON: the sum of the rooms' users, set by the home controller.
    qint64 userTotal = 0;

    static Result<Country> tryFromJson(const QJsonObject& json);
    static Country read(json::FieldReader& r);
    // Every key but the user total; "order" as it is now.
    QJsonObject toJson() const;

    bool operator==(const Country& other) const { return sId == other.sId; }
};

using CountryPtr = std::shared_ptr<Country>;

// Reads a list of records, each element a map; strict mode records the first bad element.
template <typename T>
QList<std::shared_ptr<T>> readRecordList(json::FieldReader& r, const QString& key)
{
    QList<std::shared_ptr<T>> out;
    const QJsonArray list = r.list(key);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list.at(i).isObject()) {
            r.fail(QStringLiteral("type error: \"%1\"[%2] is not a map").arg(key).arg(i));
            continue;
        }
        json::FieldReader child(list.at(i).toObject(), r.mode());
        out.append(std::make_shared<T>(T::read(child)));
        r.adopt(child, QStringLiteral("%1[%2]").arg(key).arg(i));
    }
    return out;
}

} // namespace lobby
