import QtQuick
import Morvex.Root
import Morvex.Widgets

// One title-bar button, 46 by 36: a grey of the frame's shade under the pointer, red with a white
// icon for close.
Item {
    id: button

    property url iconSource
    property int iconSize: 14
    property bool closeButton: false
    readonly property bool hovered: pointer.containsMouse
    readonly property bool dark: WindowFrame.darkFrame
    readonly property color backgroundColor: hovered ? (closeButton ? "#E81123" : (dark ? "#3A3A3A" : "#E5E5E5")) : "transparent"
    readonly property color iconColor: (hovered && closeButton) || dark ? "#FFFFFF" : "#1F1F1F"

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
