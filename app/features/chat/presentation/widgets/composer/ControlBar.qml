import QtQuick
import Morvex.Widgets
import Morvex.ChatControllers
import Morvex.RoomComposer

// The bar at the foot of the room's left panel: microphone, own-speaker mute, camera, room sound, and the
// title with who speaks and the speaking time.
// Properties:
//   roomClient (QtObject)  the room's media client, handed on to the room-sound button (the room
//                          controller's by default).
//   model (read-only)      the ControlBarModel behind it.
Rectangle {
    id: root
    objectName: "controlBar"

    property QtObject roomClient: bar.roomClient
    readonly property ControlBarModel model: bar

    implicitWidth: 400
    implicitHeight: 50
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Qt.rgba(bar.background2.r, bar.background2.g, bar.background2.b, 1) }
        GradientStop { position: 1; color: Qt.rgba(bar.background1.r, bar.background1.g, bar.background1.b, 1) }
    }

    ControlBarModel { id: bar }

    Row {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        spacing: 6

        Microphone {
            id: micButton
            objectName: "controlMic"
            anchors.verticalCenter: parent.verticalCenter
            roomClient: bar.roomClient
            allowed: bar.micAllowed
            isSpeaker: bar.isSpeaker
            fontColor: bar.fontColor
            onActivated: bar.pressMic()
        }

        IconToolButton {
            id: muteButton
            objectName: "controlMuteSpeaker"
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.showMuteSpeaker
            width: visible ? 36 : 0
            height: 36
            source: Qt.resolvedUrl(bar.speakerMuted ? "icons/mute_speaker.svg" : "icons/speaker.svg")
            iconSize: 28
            onClicked: bar.pressMuteSpeaker()
        }

        IconToolButton {
            id: cameraButton
            objectName: "controlCamera"
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            source: Qt.resolvedUrl(bar.cameraAllowed ? "icons/camera.svg" : "icons/camera_off.svg")
            iconSize: 28
            onClicked: bar.pressCamera()
        }

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 30
            color: bar.fontColor
            opacity: 0.3
        }

        SpeakerBtn {
            id: sound
            anchors.verticalCenter: parent.verticalCenter
            isMeeting: bar.isMeeting
            roomClient: root.roomClient
            fontColor: bar.fontColor
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - micButton.width - muteButton.width - cameraButton.width - 1 - sound.width - 5 * row.spacing

            Text {
                objectName: "controlMeetingLine"
                visible: bar.meetingLine.length > 0
                width: parent.width
                text: bar.meetingLine
                textFormat: Text.PlainText
                color: bar.fontColor
                font.pixelSize: 13
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            Text {
                objectName: "controlTitle"
                width: parent.width
                text: bar.title
                textFormat: Text.PlainText
                color: bar.fontColor
                font.pixelSize: 15
                lineHeight: 1.2
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            Text {
                objectName: "controlTimer"
                visible: bar.showTimer
                width: parent.width
                text: bar.timerText
                textFormat: Text.PlainText
                color: bar.fontColor
                font.pixelSize: 13
                horizontalAlignment: Text.AlignHCenter
                fontSizeMode: Text.HorizontalFit
                LayoutMirroring.enabled: false
            }
        }
    }
}
