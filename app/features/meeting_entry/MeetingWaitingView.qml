import QtQuick
import QtQuick.Controls.Basic
import Morvex.Widgets

// The waiting view laid over a meeting dialog while its entry runs: a dimmed band with the loader,
// the white text and, when dismissLabel is set, a button that hides it.
Rectangle {
    id: band

    property string text: ""
    property string dismissLabel: ""
    signal dismissed()

    color: "#D9000000"
    // Never shorter than what it shows.
    implicitHeight: content.implicitHeight + 20

    Column {
        id: content
        anchors.centerIn: parent
        spacing: 6
        AnimatedImage {
            anchors.horizontalCenter: parent.horizontalCenter
            height: 45
            fillMode: Image.PreserveAspectFit
            source: Assets.url("assets/images/loader3.gif")
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: band.text
            textFormat: Text.PlainText
            color: "white"
            font.family: Fonts.roboto
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
        }
        Button {
            id: dismiss
            objectName: "meetingWaitingDismiss"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: band.dismissLabel.length > 0
            height: 45
            text: band.dismissLabel
            contentItem: Text { text: dismiss.text; textFormat: Text.PlainText; font: dismiss.font; color: dismiss.palette.buttonText; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            onClicked: band.dismissed()
        }
    }
    // Taps do not reach the dialog underneath.
    MouseArea { anchors.fill: parent; z: -1 }
}
