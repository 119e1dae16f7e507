import QtQuick
import Morvex.ChatControllers

// The talk button of a room's bar: "talk" or "stop" with its picture, or a grey crossed-out
// microphone that does nothing while the machine has no microphone.
// Properties:
//   roomClient (QtObject)  the room's media client, whose own producer decides talking.
//   allowed, isSpeaker     the own user's two microphone rights together, and the speaker place.
//   fontColor              the label's colour.
// Signals:
//   activated()            a press to be handled by the owner (ask for or give back the microphone).
Item {
    id: root
    objectName: "microphone"

    property QtObject roomClient: null
    property bool allowed: false
    property bool isSpeaker: false
    property color fontColor: "white"
    readonly property MicrophoneModel model: mic
    signal activated()

    implicitWidth: mic.hasAudioInput ? content.implicitWidth + 12 : 36
    implicitHeight: 40

    MicrophoneModel {
        id: mic
        roomClient: root.roomClient
        allowed: root.allowed
        isSpeaker: root.isSpeaker
        onActivated: root.activated()
    }

    Rectangle {
        objectName: "microphoneHover"
        anchors.fill: parent
        radius: 6
        color: "black"
        opacity: mic.hasAudioInput && area.containsMouse ? 0.2 : 0
    }

    Rectangle {
        objectName: "microphoneNoInput"
        visible: !mic.hasAudioInput
        anchors.centerIn: parent
        width: 32
        height: 32
        radius: 8
        color: "#e0e0e0"
        Image {
            anchors.centerIn: parent
            width: 24
            height: 24
            fillMode: Image.PreserveAspectFit
            source: mic.iconSource
            sourceSize.height: 48
            opacity: 0.6
        }
    }

    Row {
        id: content
        visible: mic.hasAudioInput
        anchors.centerIn: parent
        spacing: 4

        Image {
            objectName: "microphoneIcon"
            anchors.verticalCenter: parent.verticalCenter
            height: 26
            width: 26
            fillMode: Image.PreserveAspectFit
            source: mic.iconSource
            sourceSize.height: 52
        }

        Text {
            objectName: "microphoneLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: mic.label
            textFormat: Text.PlainText
            color: root.fontColor
            font.pixelSize: 13
        }
    }

    MouseArea {
        id: area
        objectName: "microphoneArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: mic.hasAudioInput ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: mic.press()
    }

    // "mic" over the button once the pointer has rested on it, drawn over the whole window.
    Timer {
        id: tipDelay
        interval: 600
        running: area.containsMouse
    }
    Rectangle {
        id: tip
        objectName: "microphoneTip"
        parent: root.Window.contentItem ? root.Window.contentItem : root
        visible: area.containsMouse && !tipDelay.running
        z: 1000
        width: tipText.implicitWidth + 12
        height: tipText.implicitHeight + 8
        radius: 2
        color: "white"
        border.color: "#767676"
        onVisibleChanged: if (tip.visible) tip.place()

        function place(): void {
            const at = root.mapToItem(tip.parent, root.width / 2, 0)
            tip.x = Math.max(0, at.x - tip.width / 2)
            tip.y = Math.max(0, at.y - tip.height - 4)
        }

        Text {
            id: tipText
            anchors.centerIn: parent
            text: "mic"
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: "black"
        }
    }
}
