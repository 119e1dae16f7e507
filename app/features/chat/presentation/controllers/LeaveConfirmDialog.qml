import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.ChatControllers
import Morvex.Widgets

// The question before leaving the room: a right-to-left title strip with the question and the
// server's logo on the first background, then "agree" and "decline" on the second background.
Popup {
    id: root

    required property LeaveConfirmDialogController dialog

    objectName: "leaveConfirmDialog"
    modal: true
    padding: 0
    width: parent ? Math.max(300, parent.width - 2 * (root.dialog?.sideInset ?? 0)) : 400
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0

    onClosed: root.dialog?.dismissed()

    Connections {
        target: root.dialog
        function onCloseRequested() { root.close() }
    }

    background: Rectangle {
        color: root.dialog?.background2 ?? "white"
        radius: 6
        border.width: 1
        border.color: "#26000000"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "leaveConfirmTitleStrip"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(56, titleRow.implicitHeight + 16)
            color: root.dialog?.background1 ?? "white"
            radius: 6

            RowLayout {
                id: titleRow
                anchors.fill: parent
                anchors.margins: 8
                spacing: 10
                layoutDirection: Qt.RightToLeft

                Text {
                    objectName: "leaveConfirmQuestion"
                    Layout.fillWidth: true
                    text: root.dialog?.question ?? ""
                    textFormat: Text.PlainText
                    color: root.dialog?.fontColor ?? "black"
                    font.family: Fonts.roboto
                    font.pixelSize: 15
                    font.bold: true
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignRight
                }
                Image {
                    objectName: "leaveConfirmLogo"
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    source: root.dialog?.logo ?? ""
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 12
            layoutDirection: Qt.RightToLeft

            RoomDialogButton {
                objectName: "leaveConfirmAgree"
                Layout.fillWidth: true
                label: root.dialog?.agreeText ?? ""
                fillColor: root.dialog?.background2 ?? "#1E88E5"
                labelColor: root.dialog?.fontColor ?? "white"
                onClicked: root.dialog.agree()
            }
            RoomDialogButton {
                objectName: "leaveConfirmDecline"
                Layout.fillWidth: true
                label: root.dialog?.declineText ?? ""
                fillColor: root.dialog?.background2 ?? "#1E88E5"
                labelColor: root.dialog?.fontColor ?? "white"
                onClicked: root.dialog.decline()
            }
        }
    }
}
