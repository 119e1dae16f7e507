import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.ChatControllers
import Morvex.Widgets

// "الرسائل العامة": the message, "show in a new window", "supervisors only", send and cancel.
Popup {
    id: root

    required property PublicMessageDialogController dialog

    objectName: "publicMessageDialog"
    modal: true
    focus: true
    padding: 0
    width: Math.min(400, parent ? parent.width - 16 : 400)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0

    onClosed: root.dialog?.dismissed()
    onOpened: message.forceActiveFocus()

    Connections {
        target: root.dialog
        function onCloseRequested() { root.close() }
    }

    background: Rectangle {
        color: root.dialog ? root.dialog.background : "white"
        border.width: 1
        border.color: "#26000000"
    }

    component Check: CheckBox {
        id: check
        property string label
        Layout.fillWidth: true
        text: label
        contentItem: Text { text: check.text; textFormat: Text.PlainText; font: check.font; color: check.palette.windowText; leftPadding: check.mirrored ? 0 : check.indicator.width + check.spacing; rightPadding: check.mirrored ? check.indicator.width + check.spacing : 0; verticalAlignment: Text.AlignVCenter }
        font.family: Fonts.roboto
        font.pixelSize: 14
        font.bold: true
        palette.windowText: "black"
    }

    ColumnLayout {
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 10

        Text {
            Layout.fillWidth: true
            Layout.topMargin: 16
            text: "الرسائل العامة"
            color: "black"
            font.family: Fonts.roboto
            font.pixelSize: 17
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
        }

        TextArea {
            id: message
            objectName: "publicMessageText"
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.preferredHeight: 3 * 22 + topPadding + bottomPadding
            placeholderText: "اكتب رسالة هنا"
            wrapMode: TextEdit.Wrap
            // Under the mirrored layout this puts the text on the right.
            horizontalAlignment: TextEdit.AlignLeft
            font.family: Fonts.roboto
            font.pixelSize: 15
            font.bold: true
            background: Rectangle { color: "white"; border.width: 1; border.color: "#D0D0D0" }
            onTextChanged: if (root.dialog) root.dialog.text = message.text
            // The press has placed the caret by the time of the release.
            onReleased: if (message.selectedText === "")
                message.cursorPosition = root.dialog.caretAfterTap(message.cursorPosition, message.length)
        }

        Check {
            objectName: "publicMessageNewWindow"
            Layout.leftMargin: 8
            label: "اظهر الرسالة في نافذة جديدة"
            checked: root.dialog?.newWindow ?? false
            onToggled: root.dialog.newWindow = checked
        }
        Check {
            objectName: "publicMessageSupervisors"
            Layout.leftMargin: 8
            label: "ارسال للمشرفين فقط"
            checked: root.dialog?.supervisorsOnly ?? false
            onToggled: root.dialog.supervisorsOnly = checked
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 58
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: root.dialog ? root.dialog.secondColor : "white" }
                GradientStop { position: 1.0; color: root.dialog ? root.dialog.background : "white" }
            }
            Row {
                anchors.centerIn: parent
                spacing: 12
                RoomDialogButton {
                    objectName: "publicMessageSend"
                    label: "ارسال"
                    fillColor: "#33000000"
                    labelColor: root.dialog ? root.dialog.buttonTextColor : "white"
                    onClicked: root.dialog.send()
                }
                RoomDialogButton {
                    objectName: "publicMessageCancel"
                    label: "الغاء"
                    fillColor: "#33000000"
                    labelColor: root.dialog ? root.dialog.buttonTextColor : "white"
                    onClicked: root.dialog.close()
                }
            }
        }
    }
}
