pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A room's name in a small light-blue chip.
Rectangle {
    id: root
    property string name
    property real maxWidth: 160
    implicitHeight: 20
    implicitWidth: Math.min(maxWidth, row.implicitWidth + 12)
    radius: 10
    color: "#E3F2FD"
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        spacing: 3
        Image { source: "icons/room.svg"; sourceSize.width: 12; sourceSize.height: 12 }
        Label { text: root.name; textFormat: Text.PlainText; elide: Text.ElideRight; font.pixelSize: 11; color: "#1565C0"; Layout.fillWidth: true }
    }
}
