pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.ChatControllers
import Morvex.Widgets

// The lock options of the room: open to all, members and supervisors only, the reason, closed to
// all; "حفظ التغييرات" and "الغاء".
Popup {
    id: root

    required property LockRoomDialogController dialog

    objectName: "lockRoomDialog"
    modal: true
    // The text field takes the keyboard.
    focus: true
    padding: 20
    width: 420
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

    component LockChoice: RadioButton {
        id: choice
        required property int status
        Layout.fillWidth: true
        checkable: false
        checked: root.dialog ? root.dialog.lockStatus === choice.status : false
        font.family: Fonts.roboto
        font.pixelSize: 15
        onClicked: root.dialog.choose(choice.status)
    }

    ColumnLayout {
        anchors.fill: parent
        // The room dialogs read right to left.
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 6

        Text {
            objectName: "lockRoomTitle"
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            text: "خيارات قفل الغرفة"
            color: "#1F1F1F"
            font.family: Fonts.roboto
            font.pixelSize: 18
            font.bold: true
            horizontalAlignment: Text.AlignLeft
        }

        LockChoice {
            objectName: "lockChoiceOpen"
            status: 0
            text: "الغرفة مفتوحة للجميع"
        }
        LockChoice {
            objectName: "lockChoiceMembers"
            status: 2
            text: "للاعضاء والمشرفين فقط"
        }

        TextField {
            id: reasonField
            objectName: "lockReasonField"
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            text: root.dialog ? root.dialog.reason : ""
            placeholderText: "سبب الاغلاق"
            font.family: Fonts.roboto
            font.pixelSize: 14
            horizontalAlignment: TextInput.AlignLeft
            onTextEdited: root.dialog.reason = reasonField.text
            onReleased: reasonField.cursorPosition = root.dialog.caretAfterTap(reasonField.cursorPosition, reasonField.length)
        }

        LockChoice {
            objectName: "lockChoiceClosed"
            status: 1
            text: "الغرفة مغلقة للجميع"
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 12
            spacing: 8

            RoomDialogButton {
                objectName: "lockRoomSave"
                label: "حفظ التغييرات"
                onClicked: root.dialog.save()
            }
            DialogTextButton {
                objectName: "lockRoomCancel"
                label: "الغاء"
                onClicked: root.dialog.cancel()
            }
            Item { Layout.fillWidth: true }
        }
    }
}
