/*
 * Converts an entry icon between its JSON object and the struct, where an absent field is an empty
 * optional.
 */
#include "remote_enter_icon_data.h"

#include "core/functions/json_read.h"

namespace {
std::optional<QString> optionalText(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (json::isNullish(v) || v.isObject() || v.isArray())
        return std::nullopt;
    return json::toString(v);
}
} // namespace

RemoteEnterIconData RemoteEnterIconData::fromJson(const QJsonObject& json)
{
    // The order must follow the struct's members id, key, path: all have the same type, so a swap
    // would still compile.
    return {optionalText(json, QStringLiteral("_id")), optionalText(json, QStringLiteral("key")),
            optionalText(json, QStringLiteral("path"))};
}

QJsonObject RemoteEnterIconData::toJson() const
{
    // An absent field is written as JSON null, not left out.
    const auto value = [](const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); };
    return {{QStringLiteral("_id"), value(id)}, {QStringLiteral("key"), value(key)}, {QStringLiteral("path"), value(path)}};
}
