import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Morvex.ChatControllers

// The system's chooser for one picture; the popup itself shows nothing.
Popup {
    id: root

    required property ImagePickerRequest dialog

    objectName: "imagePicker"
    width: 0
    height: 0
    padding: 0
    background: null
    closePolicy: Popup.NoAutoClose

    onOpened: chooser.open()
    onClosed: root.dialog?.dismissed()

    Connections {
        target: root.dialog
        function onCloseRequested() { root.close() }
    }

    FileDialog {
        id: chooser
        fileMode: FileDialog.OpenFile
        nameFilters: ["Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"]
        onAccepted: root.dialog.picked(chooser.selectedFile)
        onRejected: root.dialog.cancelled()
    }
}
