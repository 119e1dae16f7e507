import QtQuick
import QtQuick.Templates as T
import Morvex.RoomUsers
import Morvex.Widgets

// What the server knows about a user: a spinner while asking, the five lines once answered, or
// the error when the request failed; the close button is there in every state.
PlainPopup {
    id: root
    objectName: "userInfoDialog"

    required property UserInfoDialogController dialog

    modal: true
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0
    width: 400
    padding: 16
    closePolicy: T.Popup.CloseOnEscape
    onClosed: dialog.dismissed()

    background: Rectangle { color: "white"; radius: 8 }

    contentItem: Column {
        spacing: 8
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        Spinner {
            color: "#757575"
            visible: root.dialog.loading
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Text {
            objectName: "userInfoError"
            visible: root.dialog.failed
            width: parent.width
            text: root.dialog.error
            color: "black"
            wrapMode: Text.Wrap
            font.pixelSize: 16
            font.bold: true
            textFormat: Text.PlainText
        }
        Row {
            visible: !root.dialog.loading && !root.dialog.failed
            spacing: 10
            width: parent.width
            Image {
                height: 33
                width: 33
                source: Assets.url("assets/images/icons/personInfo.png")
                sourceSize.height: 33
                fillMode: Image.PreserveAspectFit
            }
            Column {
                spacing: 4
                Repeater {
                    model: root.dialog.lines
                    delegate: Text {
                        required property string modelData
                        text: modelData
                        color: "black"
                        font.pixelSize: 16
                        font.bold: true
                        textFormat: Text.PlainText
                    }
                }
            }
        }
        DialogTextButton {
            objectName: "userInfoOk"
            label: "موافق"
            anchors.left: parent.left
            onClicked: root.close()
        }
    }
}
