import QtQuick
import Morvex.Root
import Morvex.Widgets

// The snack bar at the foot of the current page: the navigation service's toasts, one at a time.
Rectangle {
    id: bar

    readonly property SnackBarQueue queue: toasts

    visible: toasts.showing
    height: Math.max(48, message.implicitHeight + 28)
    color: toasts.background

    SnackBarQueue { id: toasts }

    Text {
        id: message
        objectName: "snackBarText"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        text: toasts.text
        color: "#FFFFFF"
        font.family: Fonts.roboto
        font.pixelSize: 14
        wrapMode: Text.Wrap
        // A few lines at most, however many line breaks the text holds.
        maximumLineCount: 4
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        // Each toast's text reads in its own direction.
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }

    MouseArea {
        anchors.fill: parent
        onClicked: toasts.dismiss()
    }
}
