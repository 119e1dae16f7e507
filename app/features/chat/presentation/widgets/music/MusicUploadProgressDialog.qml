import QtQuick
import QtQuick.Controls.Basic
import Morvex.RoomMusic
import Morvex.Widgets

// The upload of a picked song: a spinner over the whole percentage sent. Only the flow closes it.
Popup {
    id: root

    required property MusicUploadProgress dialog

    objectName: "musicUploadProgress"
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 20
    width: 140
    height: 140
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0

    onClosed: root.dialog?.dismissed()

    Connections {
        target: root.dialog
        function onCloseRequested() { root.close() }
    }

    background: Rectangle {
        color: "#cc000000"
        radius: 12
    }

    Column {
        anchors.centerIn: parent
        spacing: 12

        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48
            running: root.visible
        }
        Text {
            objectName: "musicUploadPercent"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.dialog ? root.dialog.text : ""
            textFormat: Text.PlainText
            color: "white"
            font.family: Fonts.roboto
            font.pixelSize: 16
            font.bold: true
        }
    }
}
