import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Morvex.RoomMusic

// The system's chooser for the one file to share; any type may be picked. The popup shows nothing.
Popup {
    id: root

    required property AudioFileRequest dialog

    objectName: "audioFilePicker"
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
        onAccepted: root.dialog.picked(chooser.selectedFile)
        onRejected: root.dialog.cancelled()
    }
}
