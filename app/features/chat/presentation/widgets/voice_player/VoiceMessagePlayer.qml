import QtQuick
import Morvex.VoicePlayer

// One voice note in a chat row: the round button, the seek bar with the two times and, for a note
// that could not be sent, the red badge.
// Properties: audioUrl, localFilePath, color, sending, failed.
Item {
    id: root
    objectName: "voiceMessagePlayer"

    property alias audioUrl: player.audioUrl
    property alias localFilePath: player.localFilePath
    property alias sending: player.sending
    property alias color: player.color
    property bool failed: false
    readonly property VoiceMessagePlayerModel model: player

    implicitWidth: 250
    implicitHeight: box.height + 40
    // Button, bar and times read left to right in every language.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    VoiceMessagePlayerModel {
        id: player
    }

    Rectangle {
        id: box
        y: 20
        width: 250
        height: content.implicitHeight + 16
        radius: 12
        color: Qt.rgba(0, 0, 0, 0.08)

        Row {
            id: content
            x: 10
            y: 8
            width: parent.width - 20
            spacing: 10

            Item {
                width: 38
                height: 38
                anchors.verticalCenter: parent.verticalCenter

                // A soft shadow of the button's colour, 2 px down.
                Rectangle {
                    x: -1
                    y: 1
                    width: parent.width + 2
                    height: parent.height + 2
                    radius: width / 2
                    color: Qt.rgba(player.buttonColor.r, player.buttonColor.g, player.buttonColor.b, 0.3)
                }
                Rectangle {
                    id: button
                    objectName: "voicePlayButton"
                    anchors.fill: parent
                    radius: 19
                    color: player.buttonColor
                }
                // A white ring 18 px across that turns while the note loads or is being sent.
                Canvas {
                    id: ring
                    objectName: "voiceLoading"
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    visible: player.loading || player.sending
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        ctx.strokeStyle = "white"
                        ctx.lineWidth = 2.5
                        ctx.lineCap = "round"
                        ctx.beginPath()
                        ctx.arc(9, 9, 7.5, 0, Math.PI * 1.5)
                        ctx.stroke()
                    }
                    RotationAnimator on rotation {
                        from: 0
                        to: 360
                        duration: 900
                        loops: Animation.Infinite
                        running: ring.visible
                    }
                }
                Row {
                    objectName: "voicePauseMark"
                    anchors.centerIn: parent
                    spacing: 4
                    visible: !player.loading && !player.sending && player.playing
                    Repeater {
                        model: 2
                        Rectangle { width: 4; height: 16; radius: 2; color: "white" }
                    }
                }
                Canvas {
                    objectName: "voicePlayMark"
                    anchors.centerIn: parent
                    anchors.horizontalCenterOffset: 2
                    width: 16
                    height: 18
                    visible: !player.loading && !player.sending && !player.playing
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        ctx.fillStyle = "white"
                        ctx.lineJoin = "round"
                        ctx.lineWidth = 3
                        ctx.strokeStyle = "white"
                        ctx.beginPath()
                        ctx.moveTo(2, 2)
                        ctx.lineTo(14, 9)
                        ctx.lineTo(2, 16)
                        ctx.closePath()
                        ctx.fill()
                        ctx.stroke()
                    }
                }
                MouseArea {
                    objectName: "voiceButtonArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: player.toggle()
                }
            }

            Column {
                width: parent.width - 48
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0

                // The seek bar: a press or a drag on it seeks the note there.
                Item {
                    id: seek
                    objectName: "voiceSeekBar"
                    width: parent.width
                    height: 20
                    readonly property real maximum: player.seekMaximum
                    readonly property bool pressed: seekArea.pressed
                    property real heldValue: 0
                    readonly property real value: seek.pressed ? seek.heldValue : player.seekValue
                    readonly property real visualPosition: seek.maximum > 0
                        ? Math.max(0, Math.min(1, seek.value / seek.maximum)) : 0
                    readonly property real availableWidth: seek.width - 12

                    Rectangle {
                        x: 6
                        y: seek.height / 2 - 1
                        width: seek.availableWidth
                        height: 2
                        color: Qt.rgba(0.5, 0.5, 0.5, 0.3)
                        Rectangle {
                            width: seek.visualPosition * parent.width
                            height: 2
                            color: player.color
                        }
                    }
                    Rectangle {
                        x: 6 + seek.visualPosition * (seek.availableWidth - width)
                        y: seek.height / 2 - 6
                        width: 12
                        height: 12
                        radius: 6
                        color: player.color
                        Rectangle {
                            anchors.centerIn: parent
                            width: 20
                            height: 20
                            radius: 10
                            color: Qt.rgba(player.color.r, player.color.g, player.color.b, 0.15)
                            visible: seek.pressed
                        }
                    }
                    MouseArea {
                        id: seekArea
                        anchors.fill: parent
                        function seekAt(px: real): void {
                            const p = seek.availableWidth > 0 ? Math.max(0, Math.min(1, (px - 6) / seek.availableWidth)) : 0
                            seek.heldValue = p * seek.maximum
                            player.seekTo(Math.round(seek.heldValue))
                        }
                        onPressed: (mouse) => seekArea.seekAt(mouse.x)
                        onPositionChanged: (mouse) => {
                            if (seekArea.pressed)
                                seekArea.seekAt(mouse.x)
                        }
                    }
                }
                Item {
                    width: parent.width
                    height: 14
                    Text {
                        objectName: "voicePosition"
                        x: 4
                        text: player.positionText
                        textFormat: Text.PlainText
                        color: "#757575"
                        font.pixelSize: 10
                    }
                    Text {
                        objectName: "voiceLength"
                        anchors.right: parent.right
                        anchors.rightMargin: 4
                        text: player.lengthText
                        textFormat: Text.PlainText
                        color: "#757575"
                        font.pixelSize: 10
                    }
                }
            }
        }

        Rectangle {
            objectName: "voiceFailedBadge"
            visible: root.failed
            width: 24
            height: 24
            radius: 12
            x: parent.width - width + 5
            y: 15
            color: "#E53935"
            border.width: 2
            border.color: Qt.rgba(0.9, 0.22, 0.21, 0.3)
            Text {
                anchors.centerIn: parent
                text: "!"
                color: "white"
                font.bold: true
                font.pixelSize: 16
            }
        }
    }
}
