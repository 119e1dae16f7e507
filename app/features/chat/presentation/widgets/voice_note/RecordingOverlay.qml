import QtQuick
import Morvex.VoiceNote

// The floating cancel and send pair while a voice note records: its top 65 px above the
// composer's top edge (taken when it appears), 5 px from the window's right edge.
// anchorItem is the composer; the overlay is placed in the window's overlay layer.
Item {
    id: root

    required property VoiceNoteController controller
    required property Item anchorItem

    width: 40 * 2 + 10
    height: 40
    z: 1000

    function place() {
        if (!parent || !anchorItem)
            return
        const top = anchorItem.mapToItem(parent, 0, 0).y
        x = parent.width - width - 5
        y = top - 65
    }
    // Where the composer is when the pair appears.
    onVisibleChanged: if (visible) place()
    Component.onCompleted: place()

    component RoundButton: Item {
        id: round
        property url picture
        signal activated()
        width: 40
        height: 40
        Rectangle {
            x: 0
            y: 2
            width: 40
            height: 40
            radius: 20
            color: "#33000000"
        }
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: "white"
            Image {
                anchors.centerIn: parent
                width: 24
                height: 24
                source: round.picture
                sourceSize.width: 48
                sourceSize.height: 48
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: round.activated()
        }
    }

    Row {
        spacing: 10
        // The pair reads cancel then send from the left, whatever the language.
        LayoutMirroring.enabled: false
        RoundButton {
            objectName: "voiceNoteCancel"
            picture: "icons/delete_message.svg"
            onActivated: root.controller.cancel()
        }
        RoundButton {
            objectName: "voiceNoteSend"
            picture: "icons/send_icon.svg"
            onActivated: root.controller.stopAndSend()
        }
    }
}
