import QtQuick
import Morvex.Widgets

// A flat button of the entry dialog: a coloured box with 3-pixel corners and a centred label.
Rectangle {
    id: root

    property string label: ""
    property color textColor: "black"

    signal tapped()

    radius: 3
    opacity: enabled ? 1 : 0.6

    Text {
        anchors.centerIn: parent
        width: parent.width - 8
        text: root.label
        textFormat: Text.PlainText
        color: root.textColor
        font.family: Fonts.roboto
        font.pixelSize: 16
        font.weight: Font.Light
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
