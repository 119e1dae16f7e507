import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.Widgets

// The navigation service's one-button alert: a title, a text and a button that closes it.
Popup {
    id: root

    property string title: ""
    property string text: ""
    property string button: ""

    objectName: "alertDialog"
    modal: true
    padding: 24
    width: parent ? Math.min(400, parent.width - 80) : 400
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0

    background: Rectangle {
        color: "white"
        radius: 4
        border.width: 1
        border.color: "#26000000"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 16

        Text {
            objectName: "alertTitle"
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.title
            color: "#1F1F1F"
            font.family: Fonts.roboto
            font.pixelSize: 18
            font.bold: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }

        Text {
            objectName: "alertText"
            Layout.fillWidth: true
            text: root.text
            color: "#444444"
            font.family: Fonts.roboto
            font.pixelSize: 14
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }

        DialogTextButton {
            objectName: "alertButton"
            Layout.alignment: Qt.AlignRight
            label: root.button
            onClicked: root.close()
        }
    }
}
