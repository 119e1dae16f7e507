import QtQuick
import Morvex.RoomMessages

// The body of a private chat tab: the partner's name over that chat's messages.
Item {
    id: view

    required property string chatKey
    property real bottomSpace: 0
    readonly property alias pane: pane

    objectName: "privateChatView"

    Rectangle {
        id: header
        width: parent.width
        height: 20
        color: pane.model.headerColor
        Text {
            objectName: "privatePartnerName"
            anchors.centerIn: parent
            text: pane.model.partnerName !== "" ? pane.model.partnerName : "empty"
            textFormat: Text.PlainText
            color: pane.model.headerTextColor
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
        }
    }
    MessagesPane {
        id: pane
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        chatKey: view.chatKey
        bottomSpace: view.bottomSpace
    }
}
