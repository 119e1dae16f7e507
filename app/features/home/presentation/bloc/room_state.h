#pragma once
// States of the lobby's favourites controller.

#include <QtCore/QString>

#include <variant>

namespace lobby {

struct RoomInitial {};
struct GetTermsLoading {};
struct GetTermsSuccess {
    QString terms;
};
struct GetTermsFailure {
    QString error;
};
struct AddToFavLoading {};
struct AddToFavSuccess {
    bool added = false; // false: the room was removed
};
struct AddToFavFailure {};

using RoomState = std::variant<RoomInitial, GetTermsLoading, GetTermsSuccess, GetTermsFailure, AddToFavLoading,
                               AddToFavSuccess, AddToFavFailure>;

} // namespace lobby
