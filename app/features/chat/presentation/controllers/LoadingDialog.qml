import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Morvex.ChatControllers
import Morvex.Widgets

// The full-window waiting view: the loader centred on the colour at 30 % opacity. Only its owner
// closes it.
Popup {
    id: root

    required property LoadingDialogController dialog

    objectName: "loadingDialog"
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    x: 0
    y: 0
    width: parent ? parent.width : 400
    height: parent ? parent.height : 300

    onClosed: root.dialog?.dismissed()

    Connections {
        target: root.dialog
        function onCloseRequested() { root.close() }
    }

    T.Overlay.modal: Item {}

    background: Rectangle {
        color: root.dialog ? root.dialog.color : "black"
        opacity: 0.3
    }

    Item {
        anchors.fill: parent

        AnimatedImage {
            objectName: "loadingDialogImage"
            anchors.centerIn: parent
            height: 60
            fillMode: Image.PreserveAspectFit
            source: Assets.url("assets/images/loader3.gif")
            playing: root.visible
        }
    }
}
