#pragma once
// Events of the lobby's home controller.

#include "features/home/data/models/country.h"
#include "features/home/data/models/fav_room_model.h"
#include "features/home/data/models/set_fav_room_model.h"

#include <QtCore/QList>

#include <memory>

#include <variant>

namespace lobby {

struct LoadingUpdate {
    bool loading = false;
};
// Makes the given list object the controller's list (the fetch and "room_changed" pass the
// controller's own list back, so a fetch that empties it meanwhile empties what the event carries).
struct CountryListUpdate {
    std::shared_ptr<QList<CountryPtr>> countries;
};
struct SetFavRoom {
    SetFavRoomModel model;
};
struct SearchRoomUpdate {
    QList<FavRoomModel> results; // one pair per room record, in insertion order
};
struct GetEnterIcons {};
struct GetAppInfo {};

using HomeEvent = std::variant<LoadingUpdate, CountryListUpdate, SetFavRoom, SearchRoomUpdate, GetEnterIcons, GetAppInfo>;

} // namespace lobby
