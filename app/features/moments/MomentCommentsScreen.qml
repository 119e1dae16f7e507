pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Morvex.Moments
import Morvex.Widgets

// The comments of one moment as a two-level thread, with a composer for comments and replies.
Popup {
    id: root
    objectName: "momentCommentsScreen"
    property var controller
    property color color1: "#1E88E5"
    property color color2: "#90CAF9"

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { color: "#F8FAFC" }
    Component.onCompleted: controller.load()
    onClosed: if (controller) { controller.close(); controller = null }

    Connections {
        target: root.controller
        function onFocusComposer() { composer.forceActiveFocus() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 52
            color: "white"
            ToolButton {
                objectName: "commentsBack"
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                // The page reads right to left: back points to the right.
                icon.source: "icons/arrow_forward.svg"
                icon.color: "transparent"
                onClicked: root.close()
            }
            Label { anchors.centerIn: parent; text: "التعليقات"; font.bold: true; font.pixelSize: 18; color: "#0F172A" }
        }

        ListView {
            id: list
            objectName: "commentsList"
            // No current row: a list keeps an unseen highlight on it, which chases the row at every
            // move and keeps the window drawing frames while it does.
            currentIndex: -1
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 0
            model: root.controller ? root.controller.rows : null
            header: ColumnLayout {
                width: list.width
                spacing: 8
                Label {
                    visible: root.controller && root.controller.moment.text !== ""
                    text: root.controller ? root.controller.moment.text : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignRight
                    // Right-aligned Arabic whatever the window's direction.
                    LayoutMirroring.enabled: false
                    Layout.fillWidth: true
                    Layout.margins: 12
                }
                MomentImage {
                    visible: root.controller && root.controller.moment.image !== ""
                    source: root.controller ? root.controller.moment.image : ""
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    implicitHeight: 180
                }
                RowLayout {
                    Layout.margins: 12
                    spacing: 16
                    MetaCounter { iconSource: "icons/eye.svg"; count: root.controller ? root.controller.moment.views : "" }
                    MetaCounter { objectName: "commentsCounter"; iconSource: "icons/comment.svg"; count: root.controller ? root.controller.moment.comments : "" }
                    MetaCounter {
                        iconSource: root.controller && root.controller.moment.liked ? "icons/heart_filled.svg" : "icons/heart.svg"
                        count: root.controller ? root.controller.moment.likes : ""
                    }
                }
                BusyIndicator {
                    visible: root.controller && root.controller.loading
                    running: visible
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    objectName: "commentsEmpty"
                    visible: root.controller && !root.controller.loading && list.count === 0
                    text: root.controller && root.controller.loadError !== "" ? root.controller.loadError : "لا توجد تعليقات بعد"
                    textFormat: Text.PlainText
                    color: "#64748B"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 24
                }
                Button {
                    objectName: "commentsRetry"
                    visible: root.controller && !root.controller.loading && root.controller.loadError !== ""
                    text: "إعادة المحاولة"
                    Layout.alignment: Qt.AlignHCenter
                    onClicked: root.controller.load()
                }
            }
            delegate: CommentRow {
                width: list.width
                controller: root.controller
                color1: root.color1
                color2: root.color2
                onEditWanted: (id) => editDialog.ask(id)
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Rectangle {
                objectName: "replyBanner"
                visible: root.controller && root.controller.replyTargetName !== ""
                Layout.fillWidth: true
                implicitHeight: 44
                color: "#EEF2F7"
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 8
                    Image { source: "icons/reply.svg"; sourceSize.width: 18; sourceSize.height: 18 }
                    ColumnLayout {
                        spacing: 0
                        Layout.fillWidth: true
                        Label { text: "رد على " + (root.controller ? root.controller.replyTargetName : ""); textFormat: Text.PlainText; color: root.color1; font.bold: true; elide: Text.ElideRight; Layout.fillWidth: true }
                        Label { text: root.controller ? root.controller.replyTargetBody : ""; textFormat: Text.PlainText; elide: Text.ElideRight; color: "#475569"; Layout.fillWidth: true }
                    }
                    ToolButton { objectName: "replyCancel"; icon.source: "icons/close_dark.svg"; icon.color: "transparent"; onClicked: root.controller.cancelReply() }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 8
                spacing: 8
                TextField {
                    id: composer
                    objectName: "commentComposer"
                    Layout.fillWidth: true
                    placeholderText: root.controller ? root.controller.hint : ""
                    horizontalAlignment: TextInput.AlignRight
                    // Right-aligned Arabic whatever the window's direction.
                    LayoutMirroring.enabled: false
                    text: root.controller ? root.controller.text : ""
                    onTextChanged: if (root.controller && text !== root.controller.text) root.controller.text = text
                    onAccepted: root.controller.send()
                }
                RoundButton {
                    objectName: "commentSend"
                    implicitWidth: 46
                    implicitHeight: 46
                    background: Rectangle { radius: 23; color: root.controller && root.controller.viewerHasFile ? root.color1 : "#CBD5E1" }
                    contentItem: Item {
                        Image { anchors.centerIn: parent; visible: !(root.controller && root.controller.sending); source: "icons/arrow_up.svg"; sourceSize.width: 22; sourceSize.height: 22 }
                        BusyIndicator { anchors.centerIn: parent; width: 22; height: 22; visible: root.controller && root.controller.sending; running: visible }
                    }
                    onClicked: root.controller.send()
                }
            }
        }
    }

    Dialog {
        id: editDialog
        objectName: "commentEditDialog"
        property string commentId: ""
        function ask(id) { commentId = id; editField.text = root.controller.bodyOf(id); open() }
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(360, parent.width - 32)
        modal: true
        title: "تعديل التعليق"
        TextArea {
            id: editField
            objectName: "commentEditField"
            width: parent.width
            wrapMode: TextEdit.Wrap
            horizontalAlignment: TextEdit.AlignRight
            // Right-aligned Arabic whatever the window's direction.
            LayoutMirroring.enabled: false
        }
        footer: DialogButtonBox {
            Button { text: "إلغاء"; onClicked: editDialog.reject() }
            Button { objectName: "commentEditSave"; text: "حفظ"; onClicked: editDialog.accept() }
        }
        onAccepted: root.controller.edit(commentId, editField.text)
    }
}
