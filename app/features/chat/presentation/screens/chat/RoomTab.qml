pragma ComponentBehavior: Bound
// One tab of the room window's tab row: the room tab or a private tab with its partner's picture,
// short name and close control; red with white text in the blink phase of unread messages.
// In a meeting the tabs are shaded from the second background through the first to white.
import QtQuick
import Morvex.Widgets
import Morvex.Room

Rectangle {
    id: tab
    required property int index
    required property string label
    required property string value
    required property string img
    required property bool closable
    required property bool blinkRed

    required property RoomTabsModel tabs
    required property RoomView room

    objectName: "tab_" + value
    readonly property bool selected: tab.tabs.currentIndex === tab.index
    y: 8
    height: 34
    width: content.implicitWidth + 16
    radius: 4
    color: tab.blinkRed ? "#e53935" : (hover.hovered && !tab.selected ? tab.room.tabHoverColor : tab.room.background1)
    border.width: tab.selected ? 1 : 0
    border.color: tab.room.fontColor
    // A meeting's tabs are shaded like its header bands; the blink stays plain red.
    gradient: tab.room.isMeeting && !tab.blinkRed ? meetingShade : null

    Gradient {
        id: meetingShade
        GradientStop { position: 0; color: tab.room.background2 }
        GradientStop { position: 0.2; color: hover.hovered && !tab.selected ? tab.room.tabHoverColor : tab.room.background1 }
        GradientStop { position: 0.8; color: "white" }
    }

    HoverHandler { id: hover }
    // A tap on the close cross closes the tab only; selecting as well would pick whatever index
    // the removed delegate reads afterwards.
    TapHandler {
        onTapped: (point) => {
            if (!closeCross.visible || !closeCross.contains(closeCross.mapFromItem(tab, point.position)))
                tab.tabs.select(tab.index)
        }
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 4
        Item {
            width: 26
            height: 26
            anchors.verticalCenter: parent.verticalCenter
            visible: !tab.closable || tab.img.length > 0
            Image {
                anchors.centerIn: parent
                visible: !tab.closable
                height: 18
                fillMode: Image.PreserveAspectFit
                source: tab.closable ? "" : Assets.url("assets/images/all_icon.png")
            }
            CustomImage {
                anchors.centerIn: parent
                visible: tab.closable
                width: 18
                height: 18
                address: tab.closable ? tab.img : ""
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: tab.closable ? Math.min(78, implicitWidth) : implicitWidth
            elide: Text.ElideRight
            text: tab.label
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: tab.blinkRed ? "white" : tab.room.fontColor
        }
        Text {
            id: closeCross
            objectName: "closeTab_" + tab.value
            visible: tab.closable
            anchors.verticalCenter: parent.verticalCenter
            text: "✕"
            font.pixelSize: 13
            color: "#b71c1c"
            TapHandler { onTapped: tab.tabs.close(tab.index) }
        }
    }
}
