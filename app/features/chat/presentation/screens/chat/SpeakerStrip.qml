pragma ComponentBehavior: Bound
// The current speakers, centred and wrapping: a picture per speaker, a red ring while heard,
// the position number and the muted badge.
import QtQuick
import Morvex.Room

Rectangle {
    id: strip
    objectName: "speakerStrip"
    required property SpeakerStripModel speakers
    property color fontColor: "black"
    property color background: "transparent"

    color: background
    height: speakerRepeater.count > 0 ? flow.implicitHeight + 8 : 0
    // The muted badges reach past the band's lower edge, over the messages.
    z: 1

    Flow {
        id: flow
        anchors.top: parent.top
        anchors.topMargin: 4
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, speakerRepeater.count * 56)
        spacing: 16
        Repeater {
            id: speakerRepeater
            model: strip.speakers
            delegate: SpeakerAvatar {
                fontColor: strip.fontColor
            }
        }
    }
}
