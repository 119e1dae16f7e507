import QtQuick
import Morvex.Widgets
import Morvex.Ludo

// The dice of a panel: while rolling it spins eight turns over 3 s, slowing at the end, swelling
// and settling, with a random face every 80 ms; then the face of the value, or a dice sign.
Item {
    id: dice
    property int value: 0
    property bool rolling: false
    // The face shown while rolling.
    property int rollingFace: 1

    function startRolling() {
        spin.restart();
        faces.restart();
    }

    onRollingChanged: {
        if (dice.rolling) {
            startRolling();
        } else {
            faces.stop();
            spin.stop();
            face.rotation = 0;
            face.scale = 1;
        }
    }
    Component.onCompleted: if (dice.rolling) dice.startRolling()

    Timer {
        id: faces
        interval: 80
        repeat: true
        onTriggered: {
            if (!spin.running) {
                faces.stop();
                return;
            }
            dice.rollingFace = 1 + Math.floor(Math.random() * 6);
        }
    }

    ParallelAnimation {
        id: spin
        NumberAnimation { target: face; property: "rotation"; from: 0; to: 8 * 360; duration: 3000; easing.type: Easing.OutCubic }
        SequentialAnimation {
            NumberAnimation { target: face; property: "scale"; from: 1; to: 1.2; duration: 1500; easing.type: Easing.OutQuad }
            NumberAnimation { target: face; property: "scale"; from: 1.2; to: 1; duration: 1500; easing.type: Easing.InQuad }
        }
    }

    Image {
        id: face
        objectName: "ludoDiceFace"
        anchors.fill: parent
        visible: dice.rolling || (dice.value >= 1 && dice.value <= 6)
        source: face.visible ? Assets.url(LudoArt.diceFaceAsset(dice.rolling ? dice.rollingFace : dice.value)) : ""
        sourceSize.width: Math.max(1, Math.ceil(width))
        sourceSize.height: Math.max(1, Math.ceil(height))
        fillMode: Image.PreserveAspectFit
        smooth: true
    }

    Text {
        objectName: "ludoDiceSign"
        anchors.centerIn: parent
        visible: !face.visible
        text: "⚄"
        color: "#607D8B"
        opacity: 0.8
        font.pixelSize: 20
    }
}
