#pragma once
// One selectable entry icon of the server's list ("_id", "key", "path"); every field may be absent.

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

struct RemoteEnterIconData {
    std::optional<QString> id;   // "_id"
    std::optional<QString> key;
    std::optional<QString> path;

    static RemoteEnterIconData fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const RemoteEnterIconData&) const = default;
};
