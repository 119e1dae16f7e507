// A busy layer in the given colour at 30 % opacity with the loader animation; it cannot be
// dismissed.
import QtQuick
import Morvex.Widgets

Rectangle {
    id: loading
    objectName: "loadingOverlay"
    property color layerColor: "black"
    color: Qt.rgba(layerColor.r, layerColor.g, layerColor.b, 0.3)

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }
    AnimatedImage {
        anchors.centerIn: parent
        height: 60
        fillMode: Image.PreserveAspectFit
        source: Assets.url("assets/images/loader3.gif")
        playing: loading.visible
    }
}
