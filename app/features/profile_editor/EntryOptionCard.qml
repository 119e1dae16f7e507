import QtQuick
import QtQuick.Controls.Basic

// One entry-effect option: its radio, "المقطع N" and the preview button. A tap selects its slot;
// the selected card is tinted and bordered in the main colour.
Rectangle {
    id: card

    required property var modelData
    readonly property int slot: modelData.slot
    property int selectedSlot: 0
    property color mainColor: "black"
    readonly property bool selected: selectedSlot === slot
    signal chosen(int slot)
    signal previewRequested(var option)

    objectName: "entryOption" + slot
    width: 176
    height: 84
    radius: 8
    color: selected ? Qt.rgba(mainColor.r, mainColor.g, mainColor.b, 0.08) : "white"
    border.width: selected ? 1.5 : 1
    border.color: selected ? mainColor : "#e0e0e0"

    MouseArea {
        anchors.fill: parent
        onClicked: card.chosen(card.slot)
    }
    Row {
        x: 4
        y: 4
        spacing: 2
        RadioButton {
            objectName: card.objectName + "Radio"
            anchors.verticalCenter: parent.verticalCenter
            checked: card.selected
            onClicked: card.chosen(card.slot)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "المقطع " + card.slot
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: 13
        }
    }
    Text {
        objectName: card.objectName + "Preview"
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.margins: 10
        text: "معاينة"
        color: card.mainColor
        font.pixelSize: 13
        font.underline: true
        MouseArea {
            anchors.fill: parent
            anchors.margins: -6
            cursorShape: Qt.PointingHandCursor
            onClicked: card.previewRequested(card.modelData)
        }
    }
}
