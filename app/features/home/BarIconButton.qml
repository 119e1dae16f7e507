import QtQuick

// An icon of the home app bar; reports where it was tapped for menus that open there.
Item {
    id: button

    property url iconSource

    signal clicked()
    signal tappedAt(real x, real y)

    width: 34
    height: 34

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "white"
        opacity: area.pressed ? 0.28 : area.containsMouse ? 0.16 : 0
    }

    Image {
        anchors.centerIn: parent
        width: 26
        height: 26
        source: button.iconSource
        sourceSize.width: 52
        sourceSize.height: 52
        fillMode: Image.PreserveAspectFit
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: (mouse) => {
            button.tappedAt(mouse.x, mouse.y)
            button.clicked()
        }
    }
}
