/*
 * Converts the app-info answer between JSON and typed fields. The text keys come from one macro
 * list that is expanded again for the fields, the name list, the reader, the writer and the
 * lookup, so a key added to that list reaches all of them. Reading goes from the outer answer to
 * its data and stops at the first failure, returned as a Result and not thrown.
 */
#include "features/welcome/remote_app_info_data.h"

#include "features/welcome/strict_fields.h"

#include "core/model/lenient_bool.h"

namespace {

// Kept apart from the macro list because its value is a flag, not text; text() therefore returns
// nothing for this key.
const QString kFlagKey = QStringLiteral("profile_entry_effect_enabled");

QJsonValue orNull(const std::optional<QString>& v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

} // namespace

const QStringList& RemoteAppInfoData::textKeys()
{
    static const QStringList keys = {
#define MORVEX_APP_INFO_NAME(key) QStringLiteral(#key),
        MORVEX_APP_INFO_TEXT_KEYS(MORVEX_APP_INFO_NAME)
#undef MORVEX_APP_INFO_NAME
    };
    return keys;
}

Result<RemoteAppInfoData> RemoteAppInfoData::tryFromJson(const QJsonObject& json)
{
    RemoteAppInfoData d;
// The key is both the JSON name and the member name, so renaming a field also changes what is read
// from the server. The return leaves the whole function, and the partly filled record is dropped.
#define MORVEX_APP_INFO_READ(key)                                                                                      \
    {                                                                                                                  \
        const auto read = strict_fields::optionalText(json, QStringLiteral(#key));                                     \
        if (read.isFailure())                                                                                          \
            return Result<RemoteAppInfoData>::failure(read.error());                                                   \
        d.key = read.value();                                                                                          \
    }
    MORVEX_APP_INFO_TEXT_KEYS(MORVEX_APP_INFO_READ)
#undef MORVEX_APP_INFO_READ
    d.profile_entry_effect_enabled = readRoomSwitch(json.value(kFlagKey));
    return Result<RemoteAppInfoData>::success(std::move(d));
}

QJsonObject RemoteAppInfoData::toJson() const
{
    QJsonObject o;
#define MORVEX_APP_INFO_WRITE(key) o.insert(QStringLiteral(#key), orNull(key));
    MORVEX_APP_INFO_TEXT_KEYS(MORVEX_APP_INFO_WRITE)
#undef MORVEX_APP_INFO_WRITE
    o.insert(kFlagKey,
        profile_entry_effect_enabled ? QJsonValue(*profile_entry_effect_enabled) : QJsonValue(QJsonValue::Null));
    return o;
}

std::optional<QString> RemoteAppInfoData::text(const QString& key) const
{
// Expands to one comparison per key. A known key whose value is absent gives the same empty result
// as an unknown key, so callers cannot tell the two apart.
#define MORVEX_APP_INFO_LOOKUP(name)                                                                                   \
    if (key == QLatin1String(#name))                                                                                   \
        return name;
    MORVEX_APP_INFO_TEXT_KEYS(MORVEX_APP_INFO_LOOKUP)
#undef MORVEX_APP_INFO_LOOKUP
    return std::nullopt;
}

Result<RemoteAppInfo> RemoteAppInfo::tryFromJson(const QJsonObject& json)
{
    RemoteAppInfo info;
    const auto ok = strict_fields::optionalFlag(json, QStringLiteral("ok"));
    if (ok.isFailure())
        return Result<RemoteAppInfo>::failure(ok.error());
    info.ok = ok.value();
    // A missing or null "data" still reads successfully and leaves info.data empty; the repository
    // is what rejects it. A value such as 5 or a list fails here.
    const QJsonValue data = json.value(QStringLiteral("data"));
    if (data.isObject()) {
        const auto read = RemoteAppInfoData::tryFromJson(data.toObject());
        if (read.isFailure())
            return Result<RemoteAppInfo>::failure(QStringLiteral("data: ") + read.error());
        info.data = read.value();
    } else if (!data.isUndefined() && !data.isNull()) {
        return Result<RemoteAppInfo>::failure(QStringLiteral("\"data\" is not a map"));
    }
    return Result<RemoteAppInfo>::success(std::move(info));
}

QJsonObject RemoteAppInfo::toJson() const
{
    return {{QStringLiteral("ok"), ok ? QJsonValue(*ok) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("data"), data ? QJsonValue(data->toJson()) : QJsonValue(QJsonValue::Null)}};
}
