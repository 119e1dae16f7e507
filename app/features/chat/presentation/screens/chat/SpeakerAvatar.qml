pragma ComponentBehavior: Bound
// One current speaker: picture, red ring while heard, position number and muted badge. The number
// and the badge keep to the bottom-right corner in both directions.
import QtQuick
import Morvex.Widgets

Item {
    id: speaker
    objectName: "speakerAvatar"
    property color fontColor: "black"
    required property string userId
    required property string img
    required property string picture
    required property int position
    required property bool ring
    required property bool muted
    width: 40
    height: 40
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Rectangle {
        objectName: "speakerRing"
        anchors.fill: parent
        radius: 20
        color: "transparent"
        border.width: speaker.ring ? 3 : 0
        border.color: "#e53935"
    }
    CustomImage {
        objectName: "speakerPicture"
        anchors.centerIn: parent
        width: speaker.picture === "plain" ? 28 : 32
        height: width
        address: speaker.img
        visible: speaker.picture !== "thumbnail"
    }
    Rectangle {
        anchors.centerIn: parent
        width: 32
        height: 32
        radius: 24
        clip: true
        color: "transparent"
        visible: speaker.picture === "thumbnail"
        Image {
            anchors.fill: parent
            source: Assets.url("assets/images/thumbnail.jpg")
        }
    }
    Text {
        objectName: "speakerPosition"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: -8
        anchors.bottomMargin: -8
        text: speaker.position
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: speaker.fontColor
    }
    Image {
        objectName: "speakerMutedBadge"
        visible: speaker.muted
        x: parent.width + 7 - 20
        y: parent.height + 7 - 20
        width: 20
        height: 20
        source: Assets.url("assets/images/icons/mute speaker.png")
    }
}
