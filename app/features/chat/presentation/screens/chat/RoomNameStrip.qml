// The room's name, serial and user count over the composer.
import QtQuick
import Morvex.Localization
import Morvex.Room

Rectangle {
    id: strip
    objectName: "roomNameStrip"
    required property RoomView room
    property bool shown: false
    visible: shown
    height: shown ? 30 : 0
    color: room.background1

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: strip.room.roomName + " - " + strip.room.serial
        color: strip.room.fontColor
        font.pixelSize: 13
    }
    Text {
        objectName: "userCount"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: "👥 " + strip.room.userCount + " " + Loc.tr("User", Loc.revision)
        color: strip.room.fontColor
        font.pixelSize: 13
    }
}
