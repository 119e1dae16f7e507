pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.ChatControllers
import Morvex.Widgets
import Morvex.MeetingEntry

// The status menu's meeting entry: the tabs in the room's colours, the password field, the entry
// and close buttons and the waiting view. Only its own buttons close it.
Popup {
    id: root

    required property EnterMeetingDialogController dialog

    objectName: "enterMeetingDialog"
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    width: 500
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(8, (parent.height - height) / 2) : 0

    onClosed: root.dialog?.dismissed()

    Connections {
        target: root.dialog
        function onCloseRequested() { root.close() }
    }

    background: Rectangle { color: "#EEEEEE" }

    Item {
        anchors.fill: parent
        implicitHeight: Math.max(body.implicitHeight, waiting.visible ? waiting.height : 0)

        ColumnLayout {
            id: body
            width: parent.width
            spacing: 0
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true

            // The tabs, right to left.
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 55
                color: (root.dialog ? root.dialog.background : "transparent")
                Row {
                    id: tabRow
                    anchors.fill: parent
                    Repeater {
                        model: (root.dialog ? root.dialog.tabs : [])
                        delegate: Rectangle {
                            id: tabCell
                            required property var modelData
                            readonly property int number: tabCell.modelData.tab
                            objectName: "meetingTab" + tabCell.number
                            width: tabRow.width / Math.max(1, (root.dialog ? root.dialog.tabs : []).length)
                            height: tabRow.height
                            color: (root.dialog ? root.dialog.tab : 0) === tabCell.number ? Qt.rgba(1, 1, 1, 0.25) : "transparent"
                            Text {
                                anchors.centerIn: parent
                                text: tabCell.modelData.label
                                textFormat: Text.PlainText
                                color: (root.dialog ? root.dialog.textColor : "black")
                                font.family: Fonts.roboto
                                font.pixelSize: 16
                                font.bold: true
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: root.dialog.tab = tabCell.number
                            }
                        }
                    }
                }
            }

            // Tab 1 of a master: no field, the entry and close buttons side by side.
            Row {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 14
                Layout.bottomMargin: 14
                spacing: 10
                visible: !(root.dialog ? root.dialog.showActions : false)
                RoomDialogButton {
                    objectName: "meetingMasterEnter"
                    width: 200
                    height: 45
                    label: (root.dialog ? root.dialog.masterEnterLabel : "")
                    fillColor: (root.dialog ? root.dialog.background : "transparent")
                    labelColor: (root.dialog ? root.dialog.textColor : "black")
                    enabled: !(root.dialog ? root.dialog.loading : false)
                    onClicked: root.dialog.enter()
                }
                RoomDialogButton {
                    objectName: "meetingMasterClose"
                    width: 80
                    height: 45
                    leftPadding: 4
                    rightPadding: 4
                    label: (root.dialog ? root.dialog.dismissLabel : "")
                    fillColor: "#9E9E9E"
                    onClicked: root.dialog.closeDialog()
                }
            }

            // The password field of the shown tab; the typed texts of both tabs are kept.
            Rectangle {
                Layout.fillWidth: true
                Layout.margins: 10
                Layout.preferredHeight: 40
                visible: (root.dialog ? root.dialog.showPasswordField : false)
                color: "white"
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    anchors.rightMargin: 6
                    TextField {
                        id: field
                        objectName: "meetingPasswordField"
                        Layout.fillWidth: true
                        echoMode: TextInput.Password
                        inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                        // The end of the right-to-left row, which the mirroring puts on the left.
                        horizontalAlignment: TextInput.AlignRight
                        placeholderText: (root.dialog ? root.dialog.fieldHint : "")
                        background: null
                        text: (root.dialog ? root.dialog.tab : 0) === 2 ? (root.dialog ? root.dialog.newPassword : "") : (root.dialog ? root.dialog.meetingPassword : "")
                        onTextEdited: {
                            if (root.dialog.tab === 2)
                                root.dialog.newPassword = text
                            else
                                root.dialog.meetingPassword = text
                        }
                        onReleased: field.cursorPosition = root.dialog.caretAfterTap(field.cursorPosition, field.length)
                        onAccepted: root.dialog.enter()
                    }
                    SvgIcon {
                        objectName: "meetingPasswordClear"
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        source: Assets.url("assets/images/cancel.svg")
                        color: "#757575"
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -6
                            onClicked: {
                                if (root.dialog.tab === 2)
                                    root.dialog.newPassword = ""
                                else
                                    root.dialog.meetingPassword = ""
                            }
                        }
                    }
                }
            }

            Row {
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 10
                spacing: 10
                visible: (root.dialog ? root.dialog.showActions : false)
                RoomDialogButton {
                    objectName: "meetingEnter"
                    width: 200
                    height: 45
                    label: (root.dialog ? root.dialog.enterLabel : "")
                    fillColor: (root.dialog ? root.dialog.background : "transparent")
                    labelColor: (root.dialog ? root.dialog.textColor : "black")
                    enabled: !(root.dialog ? root.dialog.loading : false)
                    onClicked: root.dialog.enter()
                }
                RoomDialogButton {
                    objectName: "meetingClose"
                    width: 80
                    height: 45
                    leftPadding: 4
                    rightPadding: 4
                    label: (root.dialog ? root.dialog.dismissLabel : "")
                    fillColor: "#9E9E9E"
                    onClicked: root.dialog.closeDialog()
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 4
                color: (root.dialog ? root.dialog.background : "transparent")
            }
        }

        MeetingWaitingView {
            id: waiting
            objectName: "meetingWaiting"
            visible: (root.dialog ? root.dialog.loading : false)
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: Math.max(root.dialog ? root.dialog.waitingHeight : 0, waiting.implicitHeight)
            text: (root.dialog ? root.dialog.waitingText : "")
            dismissLabel: (root.dialog ? root.dialog.dismissLabel : "")
            onDismissed: root.dialog.dismissWaiting()
        }
    }
}
