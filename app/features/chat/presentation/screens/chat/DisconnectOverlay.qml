// The reconnect layer over the whole window while the chat connection is down; its button
// leaves the room.
import QtQuick
import Morvex.Localization
import Morvex.Widgets

Rectangle {
    id: overlay
    objectName: "disconnectOverlay"
    property bool shown: false
    property color buttonColor: "grey"
    signal dismissed()

    visible: shown
    color: Qt.rgba(0, 0, 0, 0.26)

    // Swallows every pointer and key event below it, so the room cannot be used meanwhile.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
    }
    Keys.onPressed: event => event.accepted = true

    Column {
        anchors.centerIn: parent
        width: 260
        spacing: 12
        AnimatedImage {
            anchors.horizontalCenter: parent.horizontalCenter
            height: 60
            fillMode: Image.PreserveAspectFit
            source: Assets.url("assets/images/loader3.gif")
            playing: overlay.shown
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "جاري اعادة الاتصال"
            color: "white"
            font.pixelSize: 14
        }
        Rectangle {
            objectName: "dismissButton"
            x: 11
            width: parent.width - 22
            height: 45
            radius: 4
            color: overlay.buttonColor.a > 0 ? overlay.buttonColor : "#555555"
            Accessible.role: Accessible.Button
            Accessible.name: dismissLabel.text
            Accessible.onPressAction: overlay.dismissed()
            Text {
                id: dismissLabel
                anchors.fill: parent
                text: Loc.tr("Dism", Loc.revision)
                color: "white"
                font.weight: Font.Light
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            MouseArea {
                anchors.fill: parent
                onClicked: overlay.dismissed()
            }
        }
    }
}
