import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A selectable card with a radio mark: the private-message choices and the languages.
Rectangle {
    id: card

    property string title
    property string subtitle
    property bool selected
    property color accent: "black"
    signal chosen()

    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: card.selected ? Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.10) : "#f6f7f9"
    border.width: card.selected ? 2 : 1
    border.color: card.selected ? card.accent : "#d9dce1"

    RowLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        RadioButton {
            objectName: "choiceRadio"
            checked: card.selected
            onClicked: card.chosen()
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: card.title
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.bold: true
                color: "#1b1b1b"
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
            Text {
                Layout.fillWidth: true
                visible: text !== ""
                text: card.subtitle
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#6b6b6b"
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
        }
    }
    TapHandler {
        onTapped: card.chosen()
    }
}
