#pragma once
// A lobby pair of a group and one of its rooms (search results, favourites). Two pairs are equal
// when they hold the very same room record, whatever their groups.

#include "features/home/data/models/country.h"

#include <QtCore/QList>

namespace lobby {

struct FavRoomModel {
    CountryPtr country;
    RoomPtr room;

    bool operator==(const FavRoomModel& other) const { return room == other.room; }
};

// Appends the pair unless a pair with the same room record is already there (insertion order kept).
inline bool addUniquePair(QList<FavRoomModel>& pairs, const FavRoomModel& pair)
{
    if (pairs.contains(pair))
        return false;
    pairs.append(pair);
    return true;
}

} // namespace lobby
