import QtQuick
import QtQuick.Controls.Basic
import Morvex.RoomAdmin

// The modal waiting view of a page's commands: a centred indicator over black at 26 %, taking
// every tap while shown.
Rectangle {
    id: root
    required property ProgressView view
    objectName: "progressOverlay"
    anchors.fill: parent
    visible: view.shown
    color: Qt.rgba(0, 0, 0, 0.26)
    z: 1000

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: (wheel) => wheel.accepted = true
    }
    BusyIndicator {
        anchors.centerIn: parent
        running: root.visible
    }
    Keys.onBackPressed: root.view.back()
    Keys.onEscapePressed: root.view.back()
}
