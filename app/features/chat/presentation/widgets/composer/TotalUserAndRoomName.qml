import QtQuick
import QtQuick.Controls.Basic
import Morvex.Localization
import Morvex.RoomComposer

// The strip over the public chat: the room's name and serial, and the number of users. A tap
// copies a one-line summary.
// Properties:
//   serial (string), name (string), userCount (int)   the room's serial, name and users.
//   background (color), fontColor (color)             the room's theme colours.
Rectangle {
    id: root
    objectName: "totalUserAndRoomName"

    property string serial
    property string name
    property int userCount: 0
    property color background: "#f2f2f2"
    property color fontColor: "black"

    implicitWidth: 400
    implicitHeight: 30
    color: background

    SmallRoomActions { id: actions }

    Label {
        objectName: "roomNameText"
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.right: countRow.left
        anchors.verticalCenter: parent.verticalCenter
        text: root.name + " - " + root.serial
        color: root.fontColor
        elide: Text.ElideRight
        font.pixelSize: 13
    }

    Row {
        id: countRow
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Label {
            objectName: "roomUserCount"
            text: root.userCount + " " + Loc.tr("User", Loc.revision)
            color: root.fontColor
            font.pixelSize: 13
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: actions.copyRoomSummary(root.userCount, root.serial, root.name)
    }
}
