import QtQuick
import QtQuick.Templates as T

// A flat button that shows its picture in the picture's own colours, shaded while pressed. Made on
// the unstyled button so that a room at rest loads no control style.
T.ToolButton {
    id: control

    // The picture's address, absolute: a relative one would be taken from this file (Qt.resolvedUrl
    // where it is set).
    property url source

    implicitWidth: 40
    implicitHeight: 40
    padding: 6
    icon.width: 24
    icon.height: 24

    contentItem: Item {
        Image {
            anchors.centerIn: parent
            width: control.icon.width
            height: control.icon.height
            sourceSize.width: control.icon.width
            sourceSize.height: control.icon.height
            fillMode: Image.PreserveAspectFit
            source: control.source
        }
    }

    background: Rectangle {
        color: "#40000000"
        radius: 4
        visible: control.down || control.checked
    }
}
