import QtQuick
import QtQuick.Templates as T
import Morvex.Widgets

// A flat dialog action: coloured text on a light highlight while hovered or pressed.
T.Button {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    padding: 6
    horizontalPadding: 12

    property string label: ""
    property color textColor: "#1E88E5"

    text: label
    flat: true
    contentItem: Text {
        text: control.label
        textFormat: Text.PlainText
        color: control.enabled ? control.textColor : "#9E9E9E"
        font.family: Fonts.roboto
        font.pixelSize: 14
        font.weight: Font.Medium
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 40
        radius: 20
        color: control.down ? "#1F1E88E5" : (control.hovered && control.enabled ? "#0F1E88E5" : "transparent")
    }
}
