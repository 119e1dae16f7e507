// qmllint disable unqualified
import QtQuick
import QtQuick.Controls.Basic
import Morvex.Profile

// The comment thread of a profile picture as it was loaded when it opened: owners may delete
// comments, other members write one.
Popup {
    id: root

    required property ProfileImagePreview preview
    property color backColor: "#263238"
    property color panelColor: "#37474f"
    property color textColor: "white"

    objectName: "profileCommentsDialog"
    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    width: Math.min(380, parent ? parent.width - 20 : 380)
    height: Math.max(300, Math.min(contentColumn.implicitHeight + 24, parent ? parent.height - 40 : 500))
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 12
    background: Rectangle { color: root.backColor; radius: 10 }
    onClosed: root.preview.closeComments()

    // The preview decides when the thread shows; closing it here tells the preview.
    Connections {
        target: root.preview
        function onCommentSent() { field.text = "" }
        function onChanged() {
            if (root.preview.dialogOpen && !root.opened)
                root.open()
            else if (!root.preview.dialogOpen && root.opened)
                root.close()
        }
    }

    Column {
        id: contentColumn
        width: root.availableWidth
        spacing: 8
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        Text {
            objectName: "profileNoComments"
            visible: root.preview.comments.length === 0
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "لا يوجد تعليقات بعد"
            color: root.textColor
            font.pixelSize: 15
        }

        ListView {
            objectName: "profileCommentList"
            // No current row: a list keeps an unseen highlight on it, which chases the row at every
            // move and keeps the window drawing frames while it does.
            currentIndex: -1
            width: parent.width
            height: Math.min(contentHeight, 320)
            clip: true
            spacing: 6
            model: root.preview.comments
            delegate: Column {
                id: entry
                required property var modelData
                required property int index
                width: ListView.view.width
                Rectangle {
                    width: parent.width
                    height: 30
                    color: root.panelColor
                    Row {
                        anchors.fill: parent
                        anchors.margins: 4
                        spacing: 8
                        Text { text: entry.modelData.name; textFormat: Text.PlainText; font.bold: true; color: "white"; font.pixelSize: 13 }
                        Text { text: entry.modelData.date; textFormat: Text.PlainText; color: "white"; font.pixelSize: 12 }
                    }
                    ProfileIconButton {
                        objectName: "commentDelete" + entry.index
                        visible: root.preview.isOwner
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: "🗑"
                        onTapped: root.preview.deleteComment(entry.modelData.id)
                    }
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: entry.modelData.body
                    textFormat: Text.PlainText
                    color: root.textColor
                    font.pixelSize: 14
                    padding: 4
                }
            }
        }

        Rectangle {
            objectName: "profileCommentInput"
            visible: !root.preview.isOwner
            width: parent.width
            height: Math.min(100, Math.max(33, field.implicitHeight)) + 8
            color: root.panelColor
            Row {
                anchors.fill: parent
                anchors.margins: 4
                spacing: 6
                ProfileIconButton {
                    objectName: "profileCommentSend"
                    anchors.verticalCenter: parent.verticalCenter
                    enabledAction: !root.preview.sending
                    glyph: "➤"
                    onTapped: root.preview.sendComment(field.text)
                }
                TextArea {
                    id: field
                    objectName: "profileCommentField"
                    width: parent.width - 44
                    height: parent.height
                    placeholderText: "اكتب تعليق"
                    wrapMode: TextEdit.Wrap
                    horizontalAlignment: TextEdit.AlignRight
                    background: Rectangle { color: "white" }
                }
            }
        }
    }
}
