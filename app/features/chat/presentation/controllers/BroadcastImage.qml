import QtQuick
import Morvex.Widgets

// The picture of a broadcast or popup message, fitted inside the limits, with a loading sign and
// a broken-picture sign. Nothing at all without an address.
Item {
    id: root

    property url source
    property real maxWidth: 300
    property real maxHeight: 300
    property real cornerRadius: 8

    readonly property bool hasPicture: String(root.source) !== ""
    readonly property real fit: picture.implicitWidth > 0 && picture.implicitHeight > 0
        ? Math.min(1, root.maxWidth / picture.implicitWidth, root.maxHeight / picture.implicitHeight) : 1

    visible: hasPicture
    // While loading or broken: a box as wide as allowed and 58 % of the allowed height.
    implicitWidth: !hasPicture ? 0 : (picture.status === Image.Ready ? picture.implicitWidth * fit : root.maxWidth)
    implicitHeight: !hasPicture ? 0 : (picture.status === Image.Ready ? picture.implicitHeight * fit : root.maxHeight * 0.58)

    Image {
        id: picture
        objectName: "broadcastImagePicture"
        anchors.fill: parent
        source: root.source
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        visible: status === Image.Ready
    }

    // The corners, drawn as a frame: the software renderer has no clipping masks.
    Rectangle {
        anchors.fill: parent
        radius: root.cornerRadius
        color: "transparent"
        border.width: 1.2
        border.color: "#DDDDDD"
        visible: picture.status === Image.Ready
    }

    Rectangle {
        anchors.fill: parent
        radius: root.cornerRadius
        color: "#F5F5F5"
        border.width: 1.2
        border.color: "#DDDDDD"
        visible: picture.status !== Image.Ready

        Spinner {
            color: "#757575"
            objectName: "broadcastImageLoading"
            anchors.centerIn: parent
            visible: picture.status === Image.Loading
        }

        // The broken-picture sign: a frame with a slash.
        Item {
            objectName: "broadcastImageBroken"
            anchors.centerIn: parent
            width: 44
            height: 36
            visible: picture.status === Image.Error

            Rectangle {
                anchors.fill: parent
                radius: 4
                color: "transparent"
                border.width: 3
                border.color: "#9E9E9E"
            }
            Rectangle {
                anchors.centerIn: parent
                width: 52
                height: 3
                rotation: -38
                color: "#9E9E9E"
            }
        }
    }
}
