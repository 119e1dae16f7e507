import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.Widgets

// A row with an icon, a title, a subtitle and a switch.
Rectangle {
    id: tile

    property string title
    property string subtitle
    property url icon
    property bool checked
    property color accent: "black"
    signal toggled(bool on)

    Layout.fillWidth: true
    implicitHeight: Math.max(row.implicitHeight + 20, 56)
    radius: 10
    color: "#f6f7f9"

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 12

        SvgIcon {
            visible: tile.icon != ""
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            source: tile.icon
            color: tile.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                visible: text !== ""
                text: tile.title
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.bold: true
                color: "#1b1b1b"
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
            Text {
                Layout.fillWidth: true
                text: tile.subtitle
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#6b6b6b"
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
        }
        Switch {
            id: toggle
            objectName: "tileSwitch"
            checked: tile.checked
            onToggled: tile.toggled(toggle.checked)
            indicator: Rectangle {
                implicitWidth: 44
                implicitHeight: 24
                x: toggle.leftPadding
                y: (toggle.height - height) / 2
                radius: 12
                color: toggle.checked ? tile.accent : "#c9ccd1"
                Rectangle {
                    width: 20
                    height: 20
                    radius: 10
                    y: 2
                    x: toggle.checked ? parent.width - width - 2 : 2
                    color: "white"
                }
            }
        }
    }
}
