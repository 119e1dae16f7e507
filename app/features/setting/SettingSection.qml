import QtQuick
import QtQuick.Layouts
import Morvex.Widgets

// A card of the settings page: icon, title and subtitle above the section's own content.
Rectangle {
    id: section

    property string title
    property string subtitle
    property url icon
    property color accent: "black"
    default property alias content: body.data

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 32
    radius: 14
    color: "white"
    border.width: 1
    border.color: "#1f000000"

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Rectangle {
                visible: section.icon != ""
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                radius: 12
                color: Qt.rgba(section.accent.r, section.accent.g, section.accent.b, 0.12)
                SvgIcon {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    source: section.icon
                    color: section.accent
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "sectionTitle"
                    Layout.fillWidth: true
                    text: section.title
                    textFormat: Text.PlainText
                    font.pixelSize: 17
                    font.bold: true
                    color: "#1b1b1b"
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                }
                Text {
                    Layout.fillWidth: true
                    text: section.subtitle
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: "#6b6b6b"
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                }
            }
        }

        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: 10
        }
    }
}
