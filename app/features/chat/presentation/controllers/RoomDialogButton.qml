import QtQuick
import QtQuick.Controls.Basic
import Morvex.Widgets

// A filled action button of the room dialogs.
Button {
    id: control

    property string label: ""
    property color fillColor: "#1E88E5"
    property color labelColor: "white"

    text: label
    // One height in both languages: Arabic faces have taller lines.
    implicitHeight: 40
    topPadding: 0
    bottomPadding: 0
    leftPadding: 18
    rightPadding: 18
    contentItem: Text {
        text: control.label
        textFormat: Text.PlainText
        color: control.labelColor
        font.family: Fonts.roboto
        font.pixelSize: 14
        font.weight: Font.Medium
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitWidth: 88
        implicitHeight: 38
        radius: 6
        color: control.fillColor
        opacity: control.down ? 0.8 : 1
        border.width: control.hovered ? 1 : 0
        border.color: "#40000000"
    }
}
