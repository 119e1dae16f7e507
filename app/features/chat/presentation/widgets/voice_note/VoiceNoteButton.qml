import QtQuick
import Morvex.VoiceNote
import Morvex.Widgets

// The composer's voice-note button on a private page, or while recording the counter in its
// place ("12s / 30s"). The controller is the composer's.
Item {
    id: root

    required property VoiceNoteController controller

    visible: root.controller.available
    implicitWidth: root.controller.recording ? counter.implicitWidth : 36
    implicitHeight: 36

    IconToolButton {
        objectName: "composerVoiceNote"
        anchors.centerIn: parent
        width: 36
        height: 36
        visible: root.controller.buttonShown
        source: Qt.resolvedUrl("icons/voice_message.svg")
        iconSize: 32
        onClicked: root.controller.start()
    }

    Text {
        id: counter
        objectName: "composerVoiceCounter"
        anchors.centerIn: parent
        visible: root.controller.recording
        text: root.controller.counterText
        textFormat: Text.PlainText
        color: "red"
        font.bold: true
        font.pixelSize: 12
    }
}
