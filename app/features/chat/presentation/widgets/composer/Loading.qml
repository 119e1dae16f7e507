import QtQuick
import QtQuick.Controls.Basic

// The modal loader: the given colour at 30 % with a turning loader in the middle. It swallows
// every press, so nothing behind it can be reached.
// Properties:
//   color (color)   the overlay colour (black at every use).
Rectangle {
    id: root
    objectName: "loading"

    color: Qt.rgba(baseColor.r, baseColor.g, baseColor.b, 0.3)
    property color baseColor: "black"

    MouseArea { anchors.fill: parent }

    Image {
        anchors.centerIn: parent
        width: 56
        height: 56
        source: "icons/loader.svg"
        sourceSize.width: 112
        RotationAnimation on rotation { from: 0; to: 360; duration: 900; loops: Animation.Infinite }
    }
}
