import QtQuick
import Morvex.Widgets
import Morvex.Ludo

// One seated player's panel at a corner of the board: the picture in a ring of the player's
// colour with the left or auto badge and the turn's countdown, and, while the player has the
// turn, the dice box with its pointer. The owner positions it and answers its two signals.
Row {
    id: panel

    // One entry of the screen's players: userId, name, initial, avatar, color, colorName,
    // highlighted, canRoll, rolling, dice (0 for none), autoMode, left, active, turnLeftMs.
    required property var player
    property real size: 52

    signal rollRequested()
    signal autoModeTapped()

    readonly property color tint: player.color
    readonly property bool leftSide: player.colorName === "red" || player.colorName === "blue"
    readonly property bool highlighted: player.highlighted

    spacing: 16
    // The dice box sits on the board's outer side: first for the left-side colours, in the
    // interface's reading direction.
    layoutDirection: leftSide ? Qt.RightToLeft : Qt.LeftToRight
    opacity: player.active ? 1 : 0.5
    Behavior on opacity { NumberAnimation { duration: 200 } }

    Item {
        id: picture
        objectName: "ludoPanelPicture"
        width: panel.size
        height: panel.size

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: panel.tint
            border.width: 3
            border.color: Qt.rgba(panel.tint.r, panel.tint.g, panel.tint.b, panel.highlighted ? 1 : 0.4)
            clip: true
            Text {
                anchors.centerIn: parent
                visible: avatar.status !== Image.Ready
                text: panel.player.initial
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: panel.size * 0.42
                font.bold: true
            }
            Image {
                id: avatar
                anchors.fill: parent
                anchors.margins: 3
                source: LudoArt.avatarUrl(panel.player.avatar)
                fillMode: Image.PreserveAspectCrop
                visible: avatar.status === Image.Ready
            }
        }

        LudoTurnRing {
            objectName: "ludoTurnRing"
            anchors.fill: parent
            visible: panel.highlighted && panel.player.turnLeftMs >= 1 && !panel.player.autoMode
            duration: panel.player.turnLeftMs
            color: panel.tint
        }

        Rectangle {
            objectName: "ludoPanelBadge"
            visible: panel.player.left || panel.player.autoMode
            anchors.fill: parent
            radius: width / 2
            color: Qt.rgba(0, 0, 0, panel.player.left ? 0.6 : 0.5)
            Text {
                anchors.centerIn: parent
                text: panel.player.left ? "غادر" : "تلقائي"
                color: "white"
                font.pixelSize: Math.max(9, panel.size * 0.22)
                font.bold: true
            }
        }

        TapHandler {
            enabled: panel.player.autoMode
            onTapped: panel.autoModeTapped()
        }
    }

    Rectangle {
        id: box
        objectName: "ludoDice-" + panel.player.colorName
        visible: panel.highlighted
        width: panel.size
        height: panel.size
        radius: 10
        color: "white"
        border.width: panel.player.canRoll ? 3 : 1
        border.color: panel.player.canRoll ? "#ffb300" : "#9e9e9e"

        LudoDiceFace {
            anchors.fill: parent
            anchors.margins: 4
            visible: panel.player.rolling || panel.player.dice > 0
            value: panel.player.dice
            rolling: panel.player.rolling
        }
        Image {
            anchors.fill: parent
            anchors.margins: 4
            visible: !panel.player.rolling && panel.player.dice <= 0
            source: Assets.url("assets/images/ludo/image.png")
            sourceSize.width: 128
            sourceSize.height: 128
            fillMode: Image.PreserveAspectFit
        }

        // Placed by x, which mirroring leaves alone: the pointer always faces the board's edge.
        LudoPointer {
            objectName: "ludoPointer"
            width: 14
            height: 20
            y: panel.size / 2 - 10
            x: panel.leftSide ? -13 : box.width - 1
            pointsLeft: panel.leftSide
            color: "white"
            edgeColor: Qt.darker(panel.tint, 1.4)
        }

        TapHandler {
            enabled: panel.player.canRoll
            onTapped: panel.rollRequested()
        }
    }
}
