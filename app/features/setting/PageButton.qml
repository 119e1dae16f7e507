import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.Widgets

// A filled button with an optional icon.
Button {
    id: button

    property url glyph
    property color fill: "black"
    property color ink: "white"

    implicitHeight: 40
    leftPadding: 14
    rightPadding: 14
    font.pixelSize: 14
    contentItem: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        SvgIcon {
            visible: button.glyph != ""
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            source: button.glyph
            color: button.ink
        }
        Text {
            objectName: "pageButtonLabel"
            text: button.text
            textFormat: Text.PlainText
            font: button.font
            color: button.ink
            elide: Text.ElideRight
        }
        Item { Layout.fillWidth: true }
    }
    background: Rectangle {
        radius: 10
        color: button.down ? Qt.darker(button.fill, 1.2) : button.fill
        opacity: button.enabled ? 1 : 0.5
    }
}
