import QtQuick
import QtQuick.Controls.Basic

// A text-style toggle: highlighted in the accent colour while on.
Button {
    id: toggle

    property bool on
    property color accent: "black"
    property color activeInk: "white"

    implicitHeight: 40
    font.pixelSize: 14
    contentItem: Text {
        text: toggle.text
        textFormat: Text.PlainText
        font: toggle.font
        objectName: "toggleLabel"
        color: toggle.on ? toggle.activeInk : "#1b1b1b"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 10
        color: toggle.on ? toggle.accent : "#f0f1f3"
        border.width: 1
        border.color: toggle.on ? toggle.accent : "#d9dce1"
    }
}
