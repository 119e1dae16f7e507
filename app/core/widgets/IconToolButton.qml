import QtQuick

// A flat button that shows its picture in the picture's own colours, shaded while pressed. Plain
// Qt Quick, so that a room at rest loads no control library.
Item {
    id: control

    // The picture's address, absolute: a relative one would be taken from this file (Qt.resolvedUrl
    // where it is set).
    property url source
    property int iconSize: 24
    readonly property bool down: area.pressed

    signal clicked()

    implicitWidth: 40
    implicitHeight: 40
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.onPressAction: control.clicked()
    Keys.onSpacePressed: control.clicked()

    Rectangle {
        anchors.fill: parent
        color: "#40000000"
        radius: 4
        visible: control.down
    }
    Image {
        anchors.centerIn: parent
        width: control.iconSize
        height: control.iconSize
        sourceSize.width: control.iconSize
        sourceSize.height: control.iconSize
        fillMode: Image.PreserveAspectFit
        source: control.source
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: control.clicked()
    }
}
