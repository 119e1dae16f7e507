import QtQuick
import QtQuick.Controls.Basic

// The dialog of a failed room-list fetch: a title and a centred text on the look's bottom colour,
// without buttons; a tap outside closes it.
Popup {
    id: dialog

    required property string title
    required property string message
    required property color backgroundColor
    required property color textColor

    objectName: "lobbyErrorDialog"
    modal: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 40)
    padding: 24

    background: Rectangle {
        color: dialog.backgroundColor
        radius: 8
        border.width: 1
        border.color: "#33000000"
    }

    contentItem: Column {
        spacing: 14

        Text {
            objectName: "lobbyErrorTitle"
            width: parent.width
            text: dialog.title
            textFormat: Text.PlainText
            color: dialog.textColor
            font.pixelSize: 18
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "lobbyErrorMessage"
            width: parent.width
            text: dialog.message
            color: dialog.textColor
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
}
