import QtQuick

// A list's thin scroll bar along its end edge (the left one when the list is mirrored): shown
// while the list moves, the pointer is on the bar or holds it (or always, when asked), then fading
// out. Dragging the handle, or pressing beside it, moves the list. Plain Qt Quick, so that a room
// at rest loads no control library.
Item {
    id: bar

    required property Flickable flickable
    property bool alwaysOn: false
    readonly property bool pressed: area.pressed
    // The part of the content in sight and where it starts, both 0..1.
    readonly property real size: Math.min(1, bar.flickable.visibleArea.heightRatio)
    readonly property real position: Math.max(0, Math.min(1 - bar.size, bar.flickable.visibleArea.yPosition))
    readonly property bool active: bar.flickable.moving || area.pressed || area.containsMouse

    // On the list itself, not in its content, so that it stays put while the content moves.
    parent: bar.flickable
    anchors.top: parent.top
    anchors.bottom: parent.bottom
    anchors.right: parent.right
    width: 10
    z: 1

    function moveTo(pointerY: real): void {
        const travel = bar.height - 4 - handle.height
        const p = travel > 0 ? Math.max(0, Math.min(1, (pointerY - 2 - area.grip) / travel)) : 0
        const f = bar.flickable
        const range = f.contentHeight + f.topMargin + f.bottomMargin - f.height
        if (range > 0)
            f.contentY = f.originY - f.topMargin + p * range
    }

    Rectangle {
        id: handle
        x: 2
        width: 6
        height: Math.max(width, bar.size * (bar.height - 4))
        y: 2 + (bar.size < 1 ? bar.position / (1 - bar.size) * (bar.height - 4 - height) : 0)
        radius: 3
        color: bar.pressed ? "#616161" : "#9e9e9e"
        opacity: 0

        states: State {
            name: "active"
            when: bar.alwaysOn || (bar.active && bar.size < 1.0)
            PropertyChanges { target: handle; opacity: 0.75 }
        }
        transitions: Transition {
            from: "active"
            SequentialAnimation {
                PauseAnimation { duration: 450 }
                NumberAnimation { target: handle; property: "opacity"; duration: 200; to: 0 }
            }
        }
    }

    MouseArea {
        id: area
        // Where the handle was taken, from its top.
        property real grip: 0
        anchors.fill: parent
        hoverEnabled: true
        enabled: bar.size < 1
        onPressed: (mouse) => {
            const onHandle = mouse.y >= handle.y && mouse.y <= handle.y + handle.height
            area.grip = onHandle ? mouse.y - handle.y : handle.height / 2
            bar.moveTo(mouse.y)
        }
        onPositionChanged: (mouse) => {
            if (area.pressed)
                bar.moveTo(mouse.y)
        }
    }
}
