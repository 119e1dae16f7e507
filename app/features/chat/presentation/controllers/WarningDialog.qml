import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.ChatControllers
import Morvex.Widgets

// A warning to a member: a two-line centred text, "ارسال" and "الغاء".
Popup {
    id: root

    required property WarningDialogController dialog

    objectName: "warningDialog"
    modal: true
    // The text field takes the keyboard.
    focus: true
    padding: 20
    width: 400
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0

    onClosed: root.dialog?.dismissed()

    Connections {
        target: root.dialog
        function onCloseRequested() { root.close() }
    }

    background: Rectangle {
        color: "white"
        radius: 8
        border.width: 1
        border.color: "#26000000"
    }

    ColumnLayout {
        anchors.fill: parent
        // The room dialogs read right to left.
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 14

        Text {
            objectName: "warningDialogTitle"
            Layout.fillWidth: true
            text: "ارسال تحذير"
            color: root.dialog ? root.dialog.textColor : "black"
            font.family: Fonts.roboto
            font.pixelSize: 18
            font.bold: true
            horizontalAlignment: Text.AlignLeft
        }

        TextArea {
            id: warningText
            objectName: "warningDialogText"
            Layout.fillWidth: true
            // Two lines of text.
            Layout.preferredHeight: Math.ceil(font.pixelSize * 1.4 * 2 + topPadding + bottomPadding)
            placeholderText: "اكتب رسالة"
            wrapMode: TextEdit.Wrap
            horizontalAlignment: TextEdit.AlignHCenter
            color: root.dialog ? root.dialog.textColor : "black"
            font.family: Fonts.roboto
            font.pixelSize: 15
            background: Rectangle {
                color: "#F5F5F5"
                radius: 6
                border.width: warningText.activeFocus ? 2 : 1
                border.color: warningText.activeFocus ? (root.dialog ? root.dialog.buttonColor : "#1E88E5") : "#D0D0D0"
            }
            onTextChanged: if (root.dialog) root.dialog.text = warningText.text
            onReleased: warningText.cursorPosition = root.dialog.caretAfterTap(warningText.cursorPosition, warningText.length)
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            RoomDialogButton {
                objectName: "warningDialogSend"
                label: "ارسال"
                fillColor: root.dialog ? root.dialog.buttonColor : "#1E88E5"
                onClicked: root.dialog.send()
            }
            DialogTextButton {
                objectName: "warningDialogCancel"
                label: "الغاء"
                textColor: root.dialog ? root.dialog.buttonColor : "#1E88E5"
                onClicked: root.dialog.cancel()
            }
            Item { Layout.fillWidth: true }
        }
    }
}
