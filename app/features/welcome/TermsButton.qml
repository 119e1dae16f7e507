import QtQuick
import QtQuick.Controls.Basic

// A filled button of the terms agreement, bold white text.
Button {
    id: button

    property color fill: "#43A047"

    implicitWidth: Math.max(140, contentItem.implicitWidth + leftPadding + rightPadding)
    implicitHeight: 44
    leftPadding: 24
    rightPadding: 24

    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 16
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: 22
        color: button.down ? Qt.darker(button.fill, 1.25) : button.hovered ? Qt.lighter(button.fill, 1.1) : button.fill
    }
}
