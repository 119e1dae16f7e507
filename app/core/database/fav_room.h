#pragma once
// A row of "FavRoom": a favourite room and the country group it belongs to.

#include <QtCore/QString>

#include <optional>

struct FavRoom {
    std::optional<qint64> id; // assigned by the database when absent
    QString roomId;
    QString countryId;

    // A new row without an id; an absent country id is stored as the empty text.
    static FavRoom optional(const QString& roomId, const std::optional<QString>& countryId = std::nullopt)
    {
        return FavRoom{std::nullopt, roomId, countryId.value_or(QString())};
    }

    bool operator==(const FavRoom&) const = default;
};
