import QtQuick
import QtQuick.Controls.Basic
import Morvex.ProfileEditor

// Plays one entry-effect option before the member chooses it: its video with its own sound, or
// its picture with its sound. Closing stops everything.
Popup {
    id: dialog

    readonly property alias preview: state

    function show(option: var) {
        state.option = option
        dialog.open()
    }

    objectName: "entryOptionPreview"
    parent: Overlay.overlay
    modal: true
    width: 600
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(0, (parent.height - height) / 2) : 0
    padding: 20
    background: Rectangle { color: "white"; radius: 10 }
    onOpened: state.open()
    onClosed: state.close()

    ProfileEntryOptionPreview {
        id: state
    }

    Column {
        width: 560
        spacing: 12
        Text {
            objectName: "entryOptionPreviewTitle"
            width: parent.width
            text: state.title
            font.bold: true
            font.pixelSize: 16
            horizontalAlignment: Text.AlignRight
        }
        Rectangle {
            width: 560
            height: 300
            color: state.isVideo ? "black" : "white"

            Text {
                objectName: "entryOptionPreviewError"
                anchors.centerIn: parent
                visible: state.errorText.length > 0
                text: state.errorText
                color: state.isVideo ? "white" : "#333333"
                font.pixelSize: 15
            }
            Loader {
                anchors.fill: parent
                active: state.isVideo && state.isOpen && state.errorText.length === 0
                sourceComponent: EntryPreviewVideo {
                    objectName: "entryOptionPreviewVideo"
                    source: state.videoSource
                    active: true
                    onFailedChanged: if (failed) state.playbackFailed()
                }
            }
            Image {
                id: picture
                objectName: "entryOptionPreviewPicture"
                anchors.fill: parent
                visible: !state.isVideo && state.isOpen && status !== Image.Error
                source: state.isVideo ? "" : state.pictureSource
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
            Text {
                objectName: "entryOptionPreviewBrokenPicture"
                anchors.centerIn: parent
                visible: !state.isVideo && state.errorText.length === 0 && picture.status === Image.Error
                text: "تعذر تحميل الصورة"
                color: "#333333"
                font.pixelSize: 15
            }
        }
        EditorButton {
            objectName: "entryOptionPreviewClose"
            anchors.right: parent.right
            label: "إغلاق"
            color: "#616161"
            onClicked: dialog.close()
        }
    }
}
