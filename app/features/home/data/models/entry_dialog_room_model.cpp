/*
 * Packs the entry dialog's arguments into a variant map and unpacks them again. The two methods
 * are tied by the key texts alone, so a key renamed in just one of them yields a default value.
 */
#include "features/home/data/models/entry_dialog_room_model.h"

namespace lobby {

QVariantMap EntryDialogRoomModel::toVariantMap() const
{
    return QVariantMap{
        {QStringLiteral("roomId"), roomId},
        {QStringLiteral("countryId"), countryId},
        {QStringLiteral("roomName"), roomName},
        {QStringLiteral("controllerTag"), controllerTag},
        {QStringLiteral("roomIsMeeting"), roomIsMeeting},
        {QStringLiteral("mainColor"), mainColor},
        {QStringLiteral("secondColor"), secondColor},
        {QStringLiteral("fontColor"), fontColor},
    };
}

// A missing key gives an invalid QVariant, from which come an empty text, false or an invalid
// QColor; nothing reports it.
EntryDialogRoomModel EntryDialogRoomModel::fromVariantMap(const QVariantMap& map)
{
    EntryDialogRoomModel m;
    m.roomId = map.value(QStringLiteral("roomId")).toString();
    m.countryId = map.value(QStringLiteral("countryId")).toString();
    m.roomName = map.value(QStringLiteral("roomName")).toString();
    m.controllerTag = map.value(QStringLiteral("controllerTag")).toString();
    m.roomIsMeeting = map.value(QStringLiteral("roomIsMeeting")).toBool();
    // QVariant is a QtCore type without a toColor, so colours are taken out through the template.
    m.mainColor = map.value(QStringLiteral("mainColor")).value<QColor>();
    m.secondColor = map.value(QStringLiteral("secondColor")).value<QColor>();
    m.fontColor = map.value(QStringLiteral("fontColor")).value<QColor>();
    return m;
}

} // namespace lobby
