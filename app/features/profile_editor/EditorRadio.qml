import QtQuick
import QtQuick.Controls.Basic

// A radio button and its bold label, checked while the group's value is its own.
Item {
    id: tile

    property string label: ""
    property int value: 0
    property int groupValue: 0
    signal chosen(int value)

    width: row.implicitWidth
    height: 34

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        RadioButton {
            objectName: tile.objectName + "Button"
            anchors.verticalCenter: parent.verticalCenter
            checked: tile.groupValue === tile.value
            onClicked: tile.chosen(tile.value)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: tile.label
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: 13
            color: "#222222"
        }
    }
}
