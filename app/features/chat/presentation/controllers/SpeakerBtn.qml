import QtQuick
import Morvex.ChatControllers

// The sound-output switch of a room window's bar: mutes or restores everything heard from the room.
Item {
    id: root
    objectName: "speakerBtn"

    property bool isMeeting: false
    // The room's media client, forwarded from the room window.
    property QtObject roomClient: null
    property color fontColor: "white"
    readonly property SpeakerBtnModel model: speakerModel

    implicitWidth: content.implicitWidth + 16
    implicitHeight: 40

    SpeakerBtnModel {
        id: speakerModel
        isMeeting: root.isMeeting
        roomClient: root.roomClient
    }

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: "black"
        // The hover shade.
        opacity: mouse.containsMouse ? 0.12 : 0
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6

        Image {
            id: icon
            objectName: "speakerBtnIcon"
            height: 28
            width: 28
            anchors.verticalCenter: parent.verticalCenter
            fillMode: Image.PreserveAspectFit
            source: speakerModel.iconSource
            sourceSize.height: 56
        }

        Text {
            id: label
            objectName: "speakerBtnLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: speakerModel.label
            textFormat: Text.PlainText
            color: root.fontColor
            font.pixelSize: 13
        }
    }

    MouseArea {
        id: mouse
        objectName: "speakerBtnArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: speakerModel.press()
    }
}
