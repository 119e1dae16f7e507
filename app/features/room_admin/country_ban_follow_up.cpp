/*
 * Reloads the room record through the active settings controller and passes its banned countries
 * on to the information page.
 */
#include "features/room_admin/country_ban_follow_up.h"

#include "features/room_admin/room_info_controller.h"
#include "features/room_admin/room_setting_controller.h"

#include <QtCore/QJsonArray>

namespace country_ban {

QFuture<void> followUp()
{
    RoomSettingController* hub = RoomSettingController::active();
    if (!hub)
        return QtFuture::makeReadyFuture();
    return hub->reloadRoomDetails().then([](const QJsonObject& record) {
        // Looked up after the reload, because the page may have opened or closed meanwhile.
        if (RoomInfoController* info = RoomInfoController::active())
            info->updateBannedCountries(record.value(QStringLiteral("bannedCountries")).toArray());
    });
}

} // namespace country_ban
