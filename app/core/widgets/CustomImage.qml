import QtQuick
import Morvex.Widgets

// A network picture of exactly the given width and height: drawn as a vector picture for SVG
// addresses, as a raster picture otherwise; an empty or unloadable address leaves the area empty.
Item {
    id: root

    property string address: ""
    // How the picture fills the area; by default it covers it and the rest is cropped.
    property int fillMode: Image.PreserveAspectCrop

    readonly property string trimmedAddress: ImageAddress.trimmed(address)
    readonly property bool svg: ImageAddress.isSvg(address)
    readonly property bool ready: (svg ? vector.status : raster.status) === Image.Ready

    clip: true

    Image {
        id: vector
        objectName: "customImageVector"
        anchors.fill: parent
        visible: root.svg && status === Image.Ready
        source: root.svg ? root.trimmedAddress : ""
        // Drawn at the size it is shown.
        sourceSize.width: Math.max(1, root.width)
        sourceSize.height: Math.max(1, root.height)
        fillMode: root.fillMode
        horizontalAlignment: Image.AlignHCenter
        verticalAlignment: Image.AlignVCenter
        asynchronous: true
    }

    Image {
        id: raster
        objectName: "customImageRaster"
        anchors.fill: parent
        visible: !root.svg && status === Image.Ready
        source: !root.svg ? root.trimmedAddress : ""
        fillMode: root.fillMode
        asynchronous: true
    }
}
