import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.ChatControllers
import Morvex.Widgets

// Asking the room a yes/no question: the title with a close sign, the question (one to three
// lines) and "Send". A tap outside closes it without sending.
Popup {
    id: root

    required property VoteCreateDialogController dialog

    objectName: "voteCreateDialog"
    modal: true
    focus: true
    padding: 18
    width: Math.min(400, parent ? parent.width - 16 : 400)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0

    onClosed: root.dialog?.dismissed()
    onOpened: question.forceActiveFocus()

    Connections {
        target: root.dialog
        function onCloseRequested() { root.close() }
    }

    background: Rectangle {
        color: root.dialog ? root.dialog.background : "white"
        radius: 14
        border.width: 2
        border.color: root.dialog ? root.dialog.accent : "#1E88E5"
    }

    ColumnLayout {
        anchors.fill: parent
        LayoutMirroring.enabled: root.dialog?.arabic ?? false
        LayoutMirroring.childrenInherit: true
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "voteCreateTitle"
                Layout.fillWidth: true
                text: root.dialog ? root.dialog.texts["createTitle"] : ""
                textFormat: Text.PlainText
                color: root.dialog ? root.dialog.textColor : "black"
                font.family: Fonts.roboto
                font.pixelSize: 18
                font.bold: true
                horizontalAlignment: Text.AlignLeft
            }
            SvgIcon {
                objectName: "voteCreateClose"
                width: 22
                height: 22
                source: Assets.url("assets/images/cancel.svg")
                color: root.dialog ? root.dialog.textColor : "black"
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    onClicked: root.dialog.close()
                }
            }
        }

        TextArea {
            id: question
            objectName: "voteCreateQuestion"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(3, Math.max(1, question.lineCount)) * 22 + topPadding + bottomPadding
            placeholderText: root.dialog ? root.dialog.texts["hint"] : ""
            wrapMode: TextEdit.Wrap
            font.family: Fonts.roboto
            font.pixelSize: 15
            horizontalAlignment: root.dialog?.arabic ? TextEdit.AlignRight : TextEdit.AlignLeft
            background: Rectangle {
                color: "white"
                radius: 8
                border.width: question.activeFocus ? 2 : 1
                border.color: root.dialog ? root.dialog.accent : "#1E88E5"
            }
            onTextChanged: if (root.dialog) root.dialog.question = question.text
        }

        RoomDialogButton {
            objectName: "voteCreateSend"
            Layout.fillWidth: true
            label: root.dialog ? root.dialog.texts["send"] : ""
            fillColor: root.dialog ? root.dialog.accent : "#1E88E5"
            labelColor: root.dialog ? root.dialog.accentInk : "white"
            enabled: !(root.dialog?.submitted ?? true)
            opacity: enabled ? 1 : 0.5
            onClicked: root.dialog.send()
        }
    }
}
