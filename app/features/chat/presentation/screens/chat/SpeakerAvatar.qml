pragma ComponentBehavior: Bound
// One current speaker: picture, red ring while heard, position number and muted badge.
import QtQuick
import Morvex.Widgets

Item {
    id: speaker
    property color fontColor: "black"
    required property string img
    required property int position
    required property bool ring
    required property bool muted
    width: 40
    height: 40
    Rectangle {
        anchors.fill: parent
        radius: 20
        color: "transparent"
        border.width: speaker.ring ? 3 : 0
        border.color: "#e53935"
    }
    CustomImage {
        anchors.centerIn: parent
        width: 32
        height: 32
        address: speaker.img
        visible: speaker.img.length > 0
    }
    Image {
        anchors.centerIn: parent
        width: 32
        height: 32
        visible: speaker.img.length === 0
        source: Assets.url("assets/images/thumbnail.jpg")
    }
    Text {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: -8
        anchors.bottomMargin: -8
        text: speaker.position
        font.pixelSize: 14
        color: speaker.fontColor
    }
    Image {
        visible: speaker.muted
        x: parent.width + 7 - 20
        y: parent.height + 7 - 20
        width: 20
        height: 20
        source: Assets.url("assets/images/icons/mute speaker.png")
    }
}
