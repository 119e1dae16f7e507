import QtQuick
import QtQuick.Controls.Basic
import Morvex.ChatControllers
import Morvex.Widgets
import Morvex.MeetingEntry

// A received meeting invitation: the message and the two answers. Only its own buttons close it.
Popup {
    id: root

    required property InviteMeetingDialogController dialog

    objectName: "inviteMeetingDialog"
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 16
    width: 500
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(8, (parent.height - height) / 2) : 0

    onClosed: root.dialog?.dismissed()

    Connections {
        target: root.dialog
        function onCloseRequested() { root.close() }
    }

    background: Rectangle { color: "white" }

    Item {
        anchors.fill: parent
        implicitHeight: Math.max(column.implicitHeight, waiting.visible ? waiting.height : 0)

        Column {
            id: column
            width: parent.width
            spacing: 16
            Text {
                objectName: "inviteMeetingMessage"
                width: parent.width
                text: (root.dialog ? root.dialog.message : "")
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                font.family: Fonts.roboto
                font.pixelSize: 16
                font.bold: true
                color: "black"
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                LayoutMirroring.enabled: (root.dialog ? root.dialog.arabic : false)
                RoomDialogButton {
                    objectName: "inviteMeetingAgree"
                    label: (root.dialog ? root.dialog.agreeLabel : "")
                    fillColor: (root.dialog ? root.dialog.buttonColor : "transparent")
                    labelColor: (root.dialog ? root.dialog.buttonTextColor : "black")
                    enabled: !(root.dialog ? root.dialog.loading : false)
                    onClicked: root.dialog.agree()
                }
                RoomDialogButton {
                    objectName: "inviteMeetingRefuse"
                    label: (root.dialog ? root.dialog.refuseLabel : "")
                    fillColor: (root.dialog ? root.dialog.buttonColor : "transparent")
                    labelColor: (root.dialog ? root.dialog.buttonTextColor : "black")
                    onClicked: root.dialog.refuse()
                }
            }
        }

        MeetingWaitingView {
            id: waiting
            objectName: "meetingWaiting"
            visible: (root.dialog ? root.dialog.loading : false)
            anchors.centerIn: parent
            width: parent.width
            height: Math.max(120, waiting.implicitHeight)
            text: (root.dialog ? root.dialog.waitingText : "")
            dismissLabel: (root.dialog ? root.dialog.dismissLabel : "")
            onDismissed: root.dialog.dismissWaiting()
        }
    }
}
