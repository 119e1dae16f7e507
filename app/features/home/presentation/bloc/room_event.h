#pragma once
// Events of the lobby's favourites controller.

#include <QtCore/QString>

#include <variant>

namespace lobby {

struct GetTerms {};
struct AddToFav {
    QString roomId;
};

using RoomEvent = std::variant<GetTerms, AddToFav>;

} // namespace lobby
