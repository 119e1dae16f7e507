#pragma once
// The enter-icons answer ("/global/enter-icons"): the icons a user can pick at room entry, in
// the server's order.

#include "core/functions/result.h"
#include "core/general_info/remote_enter_icon_data.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>

#include <optional>

struct RemoteEnterIcon {
    std::optional<bool> ok;
    std::optional<QList<RemoteEnterIconData>> data; // absent also when "data" is null

    // Strict: "ok" a flag or null, "data" a list of maps or null, and in every map "_id", "key"
    // and "path" text or null.
    static Result<RemoteEnterIcon> tryFromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// One icon map read strictly.
Result<RemoteEnterIconData> readEnterIconStrict(const QJsonObject& json);
