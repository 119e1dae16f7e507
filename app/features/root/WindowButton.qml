import QtQuick
import Morvex.Widgets

// One title-bar button, 46 by 36: light grey under the pointer, red with a white icon for close.
Item {
    id: button

    property url iconSource
    property int iconSize: 14
    property bool closeButton: false
    readonly property bool hovered: pointer.containsMouse
    readonly property color backgroundColor: hovered ? (closeButton ? "#E81123" : "#E5E5E5") : "transparent"
    readonly property color iconColor: hovered && closeButton ? "#FFFFFF" : "#1F1F1F"

    signal activated()

    implicitWidth: 46
    implicitHeight: 36

    Rectangle {
        anchors.fill: parent
        color: button.backgroundColor
    }

    SvgIcon {
        anchors.centerIn: parent
        width: button.iconSize
        height: button.iconSize
        source: button.iconSource
        color: button.iconColor
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.activated()
    }
}
