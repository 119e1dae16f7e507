pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes

// A bar painted with one full mirrored sweep around the middle of its left edge, over
// [firstColor, secondColor, firstColor].
Item {
    id: root
    property color firstColor: "black"
    property color secondColor: "black"
    clip: true

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: ConicalGradient {
                centerX: 0
                centerY: root.height / 2
                angle: 0
                GradientStop { position: 0; color: root.firstColor }
                GradientStop { position: 0.5; color: root.secondColor }
                GradientStop { position: 1; color: root.firstColor }
            }
            startX: 0; startY: 0
            PathLine { x: root.width; y: 0 }
            PathLine { x: root.width; y: root.height }
            PathLine { x: 0; y: root.height }
            PathLine { x: 0; y: 0 }
        }
    }
}
