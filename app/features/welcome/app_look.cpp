/*
 * Keeps the app's look data in memory: one optional info record held here, and the enter icons,
 * which live as JSON objects in Constants::enterIcons() and are converted on each read and write.
 */
#include "features/welcome/app_look.h"

#include "core/constants/constants.h"

namespace {
std::optional<RemoteAppInfoData>& storedAppInfo()
{
    static std::optional<RemoteAppInfoData> info;
    return info;
}
} // namespace

const std::optional<RemoteAppInfoData>& AppLook::appInfo()
{
    return storedAppInfo();
}

void AppLook::setAppInfo(const RemoteAppInfoData& info)
{
    storedAppInfo() = info;
}

// Gives nullopt before setAppInfo or after reset, which callers can tell from an empty object.
std::optional<QJsonObject> AppLook::appInfoJson()
{
    if (!storedAppInfo())
        return std::nullopt;
    return storedAppInfo()->toJson();
}

QList<RemoteEnterIconData> AppLook::enterIcons()
{
    QList<RemoteEnterIconData> icons;
    for (const QJsonObject& json : Constants::enterIcons())
        icons.append(RemoteEnterIconData::fromJson(json));
    return icons;
}

void AppLook::setEnterIcons(const QList<RemoteEnterIconData>& icons)
{
    QList<QJsonObject> list;
    list.reserve(icons.size());
    for (const RemoteEnterIconData& icon : icons)
        list.append(icon.toJson());
    Constants::enterIcons() = list;
}

void AppLook::reset()
{
    storedAppInfo().reset();
    Constants::enterIcons().clear();
}
