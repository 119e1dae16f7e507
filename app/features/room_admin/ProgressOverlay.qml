pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Morvex.RoomAdmin

// The modal waiting view of a page's commands: a centred indicator over black at 26 % across the
// window. Only its command closes it, or the back action where the page allows that.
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
    padding: 0
    closePolicy: view.backCloses ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.NoAutoClose
    onClosed: if (view.shown) view.back()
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
        BusyIndicator {
            anchors.centerIn: parent
            running: root.visible
        }
    }
}
