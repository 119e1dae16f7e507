#pragma once
// The argument of the favourite toggle: the room and the group it was listed in.

#include <QtCore/QString>

namespace lobby {

struct SetFavRoomModel {
    QString roomId;
    QString countryId;
};

} // namespace lobby
