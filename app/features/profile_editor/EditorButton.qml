import QtQuick

// A raised button with an icon glyph and a label.
Rectangle {
    id: button

    property string label: ""
    property string glyph: ""
    property color textColor: "white"
    signal clicked()

    width: content.implicitWidth + 24
    height: 38
    radius: 8
    border.color: "white"

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        Text {
            visible: button.glyph.length > 0
            text: button.glyph
            textFormat: Text.PlainText
            color: button.textColor
            font.pixelSize: 15
        }
        Text {
            text: button.label
            textFormat: Text.PlainText
            color: button.textColor
            font.bold: true
            font.pixelSize: 14
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
