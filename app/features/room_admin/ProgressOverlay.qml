pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Morvex.RoomAdmin

// The modal waiting view of a page's commands: a centred indicator over black at 26 % across the
// window. Its command closes it; the user may leave it at any time with its close control or
// Escape (and a tap beside it where the page allows that), so a slow server never holds the window.
Popup {
    id: root
    required property ProgressView view
    objectName: "progressOverlay"
    parent: T.Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: view.backCloses ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.CloseOnEscape
    onClosed: if (view.shown) view.leave()
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.26) }
    dim: false
    Component.onCompleted: if (view.shown) open()
    Connections {
        target: root.view
        function onShownChanged() {
            if (root.view.shown)
                root.open()
            else
                root.close()
        }
    }
    contentItem: Item {
        Column {
            anchors.centerIn: parent
            spacing: 16
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: root.visible
            }
            RoundButton {
                objectName: "progressClose"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 36
                height: 36
                text: "✕"
                onClicked: root.view.leave()
            }
        }
    }
}
