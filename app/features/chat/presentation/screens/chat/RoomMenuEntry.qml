pragma ComponentBehavior: Bound
// One entry of the room menu: icon and label, or for the text direction the pair of buttons.
import QtQuick
import Morvex.Widgets
import Morvex.Room

Item {
    id: entry
    required property RoomView room
    signal closeRequested()
    required property int itemId
    required property string title
    required property string secondTitle
    required property string icon
    required property bool dimmed
    required property bool separator
    objectName: "menuItem_" + entry.itemId
    height: entry.itemId === 5 ? 64 : 50
    opacity: entry.dimmed ? 0.5 : 1

    Row {
        visible: entry.itemId !== 5
        anchors.fill: parent
        anchors.rightMargin: 10
        spacing: 10
        Image {
            visible: entry.icon.length > 0
            anchors.verticalCenter: parent.verticalCenter
            height: 25
            width: 25
            fillMode: Image.PreserveAspectFit
            source: entry.icon.length > 0 ? Assets.url(entry.icon) : ""
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: entry.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 15
            font.weight: Font.Thin
        }
    }
    MouseArea {
        visible: entry.itemId !== 5
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            entry.closeRequested()
            entry.room.menu.choose(entry.itemId)
        }
    }

    // Text direction: right and left, each on green while chosen.
    Row {
        visible: entry.itemId === 5
        anchors.centerIn: parent
        width: 210
        Repeater {
            model: [false, true]
            delegate: Rectangle {
                id: side
                required property bool modelData
                objectName: side.modelData ? "writeLeft" : "writeRight"
                width: 105
                height: 60
                color: entry.room.menu.isLeft === side.modelData ? "green" : "transparent"
                Column {
                    anchors.centerIn: parent
                    Image {
                        anchors.horizontalCenter: parent.horizontalCenter
                        height: 38
                        fillMode: Image.PreserveAspectFit
                        source: Assets.url(side.modelData ? "assets/images/icons/Filled.png"
                                                          : "assets/images/icons/Filled2.png")
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: side.modelData ? entry.title : entry.secondTitle
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: side.modelData ? 13 : 10
                    }
                }
                TapHandler {
                    onTapped: {
                        entry.room.menu.setTextLeft(side.modelData)
                        entry.closeRequested()
                    }
                }
            }
        }
    }

    Rectangle {
        visible: entry.separator
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Qt.rgba(1, 1, 1, 0x61 / 255)
    }
}
