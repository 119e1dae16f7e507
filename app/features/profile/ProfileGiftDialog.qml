import QtQuick
import QtQuick.Controls.Basic
import Morvex.Widgets
import Morvex.Profile

// The gift dialog: the receiver, the sender's likes balance, the amount and send / cancel.
// Runs right to left in Arabic.
Popup {
    id: root

    required property ProfileGiftController dialog

    objectName: "profileGiftDialog"
    modal: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    width: 360
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 18
    background: Rectangle { color: root.dialog.background; radius: 16 }
    onClosed: root.dialog.viewClosed()

    Connections {
        target: root.dialog
        function onCloseRequested() { root.close() }
    }

    Column {
        width: root.availableWidth
        spacing: 12
        LayoutMirroring.enabled: root.dialog.arabic
        LayoutMirroring.childrenInherit: true

        Row {
            spacing: 10
            width: parent.width
            Rectangle {
                width: 44
                height: 44
                radius: 10
                color: Qt.rgba(root.dialog.accent.r, root.dialog.accent.g, root.dialog.accent.b, 0.15)
                Image {
                    anchors.fill: parent
                    anchors.margins: 6
                    source: Assets.url("assets/images/icons/Send_a_Gift.png")
                    fillMode: Image.PreserveAspectFit
                }
            }
            Column {
                width: parent.width - 54
                Text {
                    text: root.dialog.text("title")
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: 18
                }
                Text {
                    objectName: "giftReceiver"
                    width: parent.width
                    text: root.dialog.receiverName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignLeft
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 70
            radius: 10
            color: "#0f000000"
            Column {
                anchors.centerIn: parent
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.dialog.text("balance")
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                }
                Text {
                    objectName: "giftBalance"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.dialog.balanceText
                    textFormat: Text.PlainText
                    color: root.dialog.accent
                    font.pixelSize: 26
                    font.bold: true
                }
            }
        }

        Text {
            text: root.dialog.text("amount")
            textFormat: Text.PlainText
            font.pixelSize: 13
        }
        TextField {
            id: amount
            objectName: "giftAmount"
            width: parent.width
            horizontalAlignment: TextInput.AlignHCenter
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
            enabled: !root.dialog.sending
            text: root.dialog.amountText
            onTextEdited: root.dialog.amountText = text
            onAccepted: root.dialog.submit()
        }
        Text {
            objectName: "giftError"
            visible: root.dialog.errorText !== ""
            width: parent.width
            wrapMode: Text.Wrap
            text: root.dialog.errorText
            textFormat: Text.PlainText
            color: "#c62828"
            font.pixelSize: 13
        }

        Row {
            spacing: 10
            Button {
                id: cancel
                objectName: "giftCancel"
                text: root.dialog.text("cancel")
                contentItem: Text { text: cancel.text; textFormat: Text.PlainText; font: cancel.font; color: cancel.palette.buttonText; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                enabled: !root.dialog.sending
                onClicked: root.close()
            }
            Button {
                id: send
                objectName: "giftSend"
                enabled: !root.dialog.sending
                text: root.dialog.text("send")
                contentItem: Item {
                    implicitWidth: 70
                    implicitHeight: 24
                    Text {
                        anchors.centerIn: parent
                        visible: !root.dialog.sending
                        text: send.text
                        textFormat: Text.PlainText
                        color: root.dialog.onAccent
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        running: root.dialog.sending
                        visible: running
                    }
                }
                background: Rectangle { color: root.dialog.accent; radius: 8 }
                onClicked: root.dialog.submit()
            }
        }
    }
}
