import QtQuick
import Morvex.Localization
import Morvex.Widgets

// Shown while the local database opens or the room list loads: the loader and "waiting_home".
Rectangle {
    id: waiting

    color: "#8C000000"
    radius: 10

    Column {
        anchors.centerIn: parent
        spacing: 16

        AnimatedImage {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
            source: Assets.url("assets/images/loader3.gif")
            playing: waiting.visible
        }

        Text {
            objectName: "waitingText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Loc.tr("waiting_home", Loc.revision)
            color: "white"
            font.pixelSize: 16
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
