#pragma once
// What the country-ban dialog needs of the room administration: the country list, the ban request,
// the blocked-users page's reload and, while they are open, the room settings hub and the room
// information page. The administration's BlockedController implements it.

#include "core/functions/result.h"
#include "core/model/country_to_ban.h"

#include <QtCore/QFuture>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <optional>

class CountryBanController {
public:
    virtual ~CountryBanController() = default;

    // The countries that can be banned, in the server's order; a failure when they cannot be had.
    virtual QFuture<Result<QList<CountryToBan>>> fetchCountries() = 0;
    // True when the server accepted the ban of these codes (in this order) for the room.
    virtual QFuture<bool> submitRoomBan(const QStringList& countryCodes, const QString& roomId) = 0;
    // Reloads that page of the room's ban list; not awaited.
    virtual void getBannedUser(int page) = 0;

    // While the room settings hub is open: reloads its room details and gives its room-details
    // map once the reload is over (changed or not). Nothing when the hub is not open.
    virtual std::optional<QFuture<QJsonObject>> reloadRoomDetails() { return std::nullopt; }
    // Hands the room information page the banned countries (objects with "countryCode"); false
    // when that page's controller does not exist.
    virtual bool updateBannedCountries(const QJsonArray& bannedCountries)
    {
        Q_UNUSED(bannedCountries);
        return false;
    }
};
