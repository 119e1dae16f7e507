#pragma once
// What a room card hands to the entry dialog: the room, its group and the card's colours.

#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

namespace lobby {

struct EntryDialogRoomModel {
    QString roomId;
    QString countryId;
    QString roomName;
    QString controllerTag;
    bool roomIsMeeting = false;
    QColor mainColor;
    QColor secondColor;
    QColor fontColor;

    // The dialog arguments, under the field names.
    QVariantMap toVariantMap() const;
    static EntryDialogRoomModel fromVariantMap(const QVariantMap& map);

    bool operator==(const EntryDialogRoomModel&) const = default;
};

} // namespace lobby
