import QtQuick
import QtQuick.Controls.Basic
import Morvex.Profile

// One profile picture with its date and comments: report (another member's picture), save,
// replace and delete (one's own album picture) and back. Right to left.
Rectangle {
    id: root

    required property ProfileImagePreview preview
    property color background: "#263238"
    property color panelColor: "#37474f"
    property color textColor: "white"

    objectName: "previewProfileImg"
    color: root.background
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    // A tap anywhere else on the page does not reach it while the viewer is up.
    MouseArea { anchors.fill: parent }

    Row {
        id: bar
        objectName: "previewBar"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 40
        property real slot: width / 5
        Item {
            width: bar.slot; height: bar.height
            ProfileIconButton {
                objectName: "previewReport"
                anchors.centerIn: parent
                visible: !root.preview.isOwner
                glyph: "⚑"
                onTapped: root.preview.report()
            }
        }
        Item {
            width: bar.slot; height: bar.height
            ProfileIconButton {
                objectName: "previewSave"
                anchors.centerIn: parent
                visible: root.preview.ownAlbumPicture
                glyph: "⭳"
                onTapped: root.preview.save()
            }
        }
        Item {
            width: bar.slot; height: bar.height
            ProfileIconButton {
                objectName: "previewReplace"
                anchors.centerIn: parent
                visible: root.preview.ownAlbumPicture
                glyph: "✎"
                onTapped: root.preview.replace()
            }
        }
        Item {
            width: bar.slot; height: bar.height
            ProfileIconButton {
                objectName: "previewDelete"
                anchors.centerIn: parent
                visible: root.preview.ownAlbumPicture
                glyph: "🗑"
                onTapped: root.preview.deletePicture()
            }
        }
        Item {
            width: bar.slot; height: bar.height
            ProfileIconButton {
                objectName: "previewBack"
                anchors.centerIn: parent
                glyph: "→"
                onTapped: root.preview.back()
            }
        }
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: previewColumn.height
        clip: true
        Column {
            id: previewColumn
            width: parent.width
            spacing: 12
            Image {
                objectName: "previewPicture"
                width: parent.width
                height: width
                source: root.preview.imageUrl
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
            Rectangle {
                objectName: "previewComments"
                anchors.horizontalCenter: parent.horizontalCenter
                width: commentsLabel.implicitWidth + 30
                height: 36
                radius: 18
                color: root.panelColor
                border.color: "white"
                opacity: root.preview.isLoading ? 0.6 : 1
                Text {
                    id: commentsLabel
                    anchors.centerIn: parent
                    text: root.preview.commentsLabel
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 15
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.preview.openComments()
                }
            }
            Text {
                objectName: "previewDate"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.preview.dateText
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 22
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: root.preview.isLoading
        visible: running
    }

    ProfileCommentsDialog {
        preview: root.preview
        backColor: root.background
        panelColor: root.panelColor
        textColor: root.textColor
    }
}
