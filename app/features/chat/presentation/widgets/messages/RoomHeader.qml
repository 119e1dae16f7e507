import QtQuick
import Morvex.Localization
import Morvex.RoomMessages

// The one-line header over the public list: room name, serial and user count; a tap copies them.
Rectangle {
    id: header

    property RoomHeaderInfo info: RoomHeaderInfo {}

    objectName: "roomHeader"
    height: 30
    color: header.info.background
    Behavior on color { ColorAnimation { duration: 180 } }

    Rectangle { width: parent.width; height: 1; color: header.info.topBorder }
    Rectangle { width: parent.width; height: 0.8; anchors.bottom: parent.bottom; color: header.info.bottomBorder }
    Rectangle {
        visible: header.info.decorated
        z: -1
        width: parent.width
        height: 8
        y: -1
        color: Qt.rgba(0, 0, 0, 0.04)
    }

    Row {
        id: start
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 20 - Math.max(parent.width * 0.3, endRow.implicitWidth)
        Text {
            objectName: "roomHeaderName"
            width: Math.min(implicitWidth, start.width - serialText.width)
            text: " " + header.info.roomName + " "
            textFormat: Text.PlainText
            color: "black"
            font.pixelSize: 14
            elide: Text.ElideRight
        }
        Text {
            id: serialText
            objectName: "roomHeaderSerial"
            width: Math.min(implicitWidth, start.width / 2)
            text: "- " + header.info.serial + " "
            textFormat: Text.PlainText
            color: "black"
            font.pixelSize: 15
            elide: Text.ElideRight
        }
    }
    Row {
        id: endRow
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            text: "\u{1F465}"
            font.pixelSize: 15
            color: "black"
        }
        Text {
            objectName: "roomHeaderCount"
            text: " " + header.info.userCount + "  " + Loc.tr("User", Loc.revision)
            textFormat: Text.PlainText
            color: "black"
            font.pixelSize: 15
        }
    }
    TapHandler { onTapped: header.info.copy(Loc.tr("User", Loc.revision)) }
}
