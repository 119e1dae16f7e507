// qmllint disable unqualified
import QtQuick
import QtQuick.Controls.Basic

// Asks before a member is blocked.
Popup {
    id: root

    property string userName: ""
    signal confirmed()

    objectName: "profileBlockDialog"
    parent: Overlay.overlay
    modal: true
    width: Math.min(360, parent ? parent.width - 40 : 360)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 16
    background: Rectangle { color: "white"; radius: 10 }

    Column {
        width: root.availableWidth
        spacing: 12
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        Text {
            width: parent.width
            text: "حظر " + root.userName + " / Block User"
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: 16
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            text: "هل انت متأكد من حظر هذا المستخدم؟ لن تظهر رسائله أو محتواه مرة أخرى.\n\nAre you sure you want to block this user? Their messages and content will be hidden."
            wrapMode: Text.Wrap
            font.pixelSize: 13
        }
        Row {
            spacing: 10
            Button {
                objectName: "profileBlockCancel"
                text: "إلغاء / Cancel"
                onClicked: root.close()
            }
            Button {
                id: blockButton
                objectName: "profileBlockConfirm"
                text: "حظر / Block"
                contentItem: Text {
                    text: blockButton.text
                    textFormat: Text.PlainText
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle { color: "#d32f2f"; radius: 6 }
                onClicked: {
                    root.close()
                    root.confirmed()
                }
            }
        }
    }
}
