#pragma once
// States of the lobby's home controller; none carries a payload: screens read the controller.

#include <variant>

namespace lobby {

struct HomeInitiate {};
struct LoadingSuccess {};
struct CountyListUpdateLoading {};
struct CountyListUpdateSuccess {};
struct SearchRoomLoading {};
struct SearchRoomSuccess {};
struct SetFavRoomLoading {};
struct SetFavRoomSuccess {};
struct SetFavRoomFailure {};
struct GetAppInfoLoading {};
struct GetAppInfoSuccess {};
struct GetAppInfoFailure {};

using HomeState = std::variant<HomeInitiate, LoadingSuccess, CountyListUpdateLoading, CountyListUpdateSuccess,
                               SearchRoomLoading, SearchRoomSuccess, SetFavRoomLoading, SetFavRoomSuccess,
                               SetFavRoomFailure, GetAppInfoLoading, GetAppInfoSuccess, GetAppInfoFailure>;

} // namespace lobby
