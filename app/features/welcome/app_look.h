#pragma once
// The server-driven look kept for the run: the last app info and the last enter-icon list that
// arrived. Each is replaced as a whole by a successful fetch (the splash, the lobby's reload) and
// never cleared; screens read them when they build.

#include "core/general_info/remote_enter_icon_data.h"
#include "features/welcome/remote_app_info_data.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>

#include <optional>

class AppLook {
public:
    // Nothing until the first successful fetch.
    static const std::optional<RemoteAppInfoData>& appInfo();
    static void setAppInfo(const RemoteAppInfoData& info);
    // The app info as the server's map, for helpers that read it by key.
    static std::optional<QJsonObject> appInfoJson();

    // In server order; empty until the first successful fetch. Kept in Constants::enterIcons,
    // where the user's stored icon is looked up.
    static QList<RemoteEnterIconData> enterIcons();
    static void setEnterIcons(const QList<RemoteEnterIconData>& icons);

    // Forgets both (tests).
    static void reset();
};
