import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Morvex.ProfileEditor

// Plays one entry-effect option before the member chooses it: its video with its own sound, or
// its picture with its sound. Closing stops everything.
Popup {
    id: dialog

    readonly property alias preview: previewState

    function show(option: var) {
        previewState.option = option
        dialog.open()
    }

    objectName: "entryOptionPreview"
    parent: T.Overlay.overlay
    modal: true
    width: 600
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(0, (parent.height - height) / 2) : 0
    padding: 20
    background: Rectangle { color: "white"; radius: 10 }
    onOpened: previewState.open()
    onClosed: previewState.close()

    ProfileEntryOptionPreview {
        id: previewState
    }

    Column {
        width: 560
        spacing: 12
        Text {
            objectName: "entryOptionPreviewTitle"
            width: parent.width
            text: previewState.title
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: 16
            horizontalAlignment: Text.AlignRight
        }
        Rectangle {
            width: 560
            height: 300
            color: previewState.isVideo ? "black" : "white"

            Text {
                objectName: "entryOptionPreviewError"
                anchors.centerIn: parent
                visible: previewState.errorText.length > 0
                text: previewState.errorText
                textFormat: Text.PlainText
                color: previewState.isVideo ? "white" : "#333333"
                font.pixelSize: 15
            }
            Loader {
                anchors.fill: parent
                active: previewState.isVideo && previewState.isOpen && previewState.errorText.length === 0
                // Its properties come from the platform's video item, which QML tools do not see.
                // qmllint disable
                sourceComponent: EntryPreviewVideo {
                    objectName: "entryOptionPreviewVideo"
                    source: previewState.videoSource
                    active: true
                    onFailedChanged: if (failed) previewState.playbackFailed()
                }
                // qmllint enable
            }
            Image {
                id: picture
                objectName: "entryOptionPreviewPicture"
                anchors.fill: parent
                visible: !previewState.isVideo && previewState.isOpen && status !== Image.Error
                source: previewState.isVideo ? "" : previewState.pictureSource
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
            Text {
                objectName: "entryOptionPreviewBrokenPicture"
                anchors.centerIn: parent
                visible: !previewState.isVideo && previewState.errorText.length === 0 && picture.status === Image.Error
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
