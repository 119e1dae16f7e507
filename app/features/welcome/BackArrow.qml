import QtQuick
import QtQuick.Shapes

// A back button: an arrow drawn as a path, so it needs no picture file.
Item {
    id: arrow

    property color color: "white"
    signal clicked()

    implicitWidth: 40
    implicitHeight: 40

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: arrow.color
        opacity: area.pressed ? 0.24 : area.containsMouse ? 0.12 : 0
    }

    Shape {
        anchors.centerIn: parent
        width: 20
        height: 20

        ShapePath {
            strokeColor: arrow.color
            strokeWidth: 2.5
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            startX: 18; startY: 10
            PathLine { x: 2; y: 10 }
            PathMove { x: 9; y: 3 }
            PathLine { x: 2; y: 10 }
            PathLine { x: 9; y: 17 }
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: arrow.clicked()
    }
}
