pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A moment picture from the network: cropped to fill by default, a spinner while it loads and a
// broken-picture mark when it cannot.
Rectangle {
    id: root
    property alias source: image.source
    property alias fillMode: image.fillMode
    property bool dark: false
    readonly property alias status: image.status
    color: dark ? "transparent" : "#E2E8F0"
    radius: dark ? 0 : 10
    clip: true

    Image {
        id: image
        objectName: "momentImage"
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: true
    }
    BusyIndicator {
        anchors.centerIn: parent
        width: root.dark ? 30 : 22
        height: width
        visible: image.status === Image.Loading
        running: visible
    }
    Image {
        objectName: "momentImageBroken"
        anchors.centerIn: parent
        width: root.dark ? 50 : 28
        height: width
        visible: image.status === Image.Error || (String(image.source) === "" && !root.dark)
        source: root.dark ? "icons/broken_image.svg" : "icons/broken_image_grey.svg"
        sourceSize.width: width; sourceSize.height: height
    }
}
