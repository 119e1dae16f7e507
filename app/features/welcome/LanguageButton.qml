import QtQuick
import QtQuick.Controls.Basic

// A text button of the language choice.
Button {
    id: button

    implicitHeight: 40
    leftPadding: 18
    rightPadding: 18

    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        color: "#1976D2"
        font.pixelSize: 16
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: 20
        color: button.down ? "#331976D2" : button.hovered ? "#1A1976D2" : "transparent"
        border.width: 1
        border.color: "#661976D2"
    }
}
