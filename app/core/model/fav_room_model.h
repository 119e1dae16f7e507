#pragma once
// A lobby pair of a country group and one of its rooms (favourites and search results). Pairs are
// equal, and hash alike, when their rooms are equal, whatever their groups, so a set keeps one
// entry per room.

#include <QtCore/QHashFunctions>
#include <QtCore/QJsonObject>

struct FavRoomModel {
    // The lobby's group and room records, kept as they came until the lobby's own records exist.
    QJsonObject country;
    QJsonObject room;

    bool operator==(const FavRoomModel& other) const { return room == other.room; }
};

inline size_t qHash(const FavRoomModel& pair, size_t seed = 0) { return qHash(pair.room, seed); }
