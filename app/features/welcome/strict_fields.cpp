/*
 * Reads one optional value from a JSON object without converting between kinds, so a number under
 * a text key becomes a failure whose message names that key.
 */
#include "features/welcome/strict_fields.h"

namespace strict_fields {

namespace {
QString kindError(const QString& key, const char* kind)
{
    return QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(kind));
}
} // namespace

Result<std::optional<QString>> optionalText(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    // A missing key reads as Undefined, so absent and null both succeed with nullopt, while a
    // present empty text stays an empty string.
    if (v.isUndefined() || v.isNull())
        return Result<std::optional<QString>>::success(std::nullopt);
    if (!v.isString())
        return Result<std::optional<QString>>::failure(kindError(key, "a text"));
    return Result<std::optional<QString>>::success(v.toString());
}

Result<std::optional<bool>> optionalFlag(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return Result<std::optional<bool>>::success(std::nullopt);
    if (!v.isBool())
        return Result<std::optional<bool>>::failure(kindError(key, "a flag"));
    return Result<std::optional<bool>>::success(v.toBool());
}

} // namespace strict_fields
