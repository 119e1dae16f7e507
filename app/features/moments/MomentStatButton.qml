pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// An icon, a count and a label that act on a tap; a spinner replaces the icon while busy.
AbstractButton {
    id: root
    property string iconSource
    property string count
    property string label
    property bool busy: false
    signal tapped()
    onClicked: tapped()
    implicitHeight: 34
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    background: Rectangle { radius: 17; color: root.down ? "#E2E8F0" : "#F1F5F9" }
    leftPadding: 8
    rightPadding: 8
    contentItem: RowLayout {
        spacing: 4
        Item {
            implicitWidth: 18
            implicitHeight: 18
            Image { anchors.fill: parent; visible: !root.busy; source: root.iconSource; sourceSize.width: 18; sourceSize.height: 18 }
            BusyIndicator { objectName: "statBusy"; anchors.fill: parent; visible: root.busy; running: visible }
        }
        Label { objectName: "statCount"; text: root.count; textFormat: Text.PlainText; color: "#334155" }
        Label { text: root.label; textFormat: Text.PlainText; color: "#64748B"; font.pixelSize: 12 }
    }
}
