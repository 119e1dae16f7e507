import QtQuick
import Morvex.Widgets
import Morvex.Ludo

// The round button that brings the minimised ludo sheet back. It can be dragged freely, also
// partly out of the window.
LudoFloatingIcon {
    id: icon
    objectName: "ludo-floating-icon"

    readonly property size area: parent ? Qt.size(parent.width, parent.height) : Qt.size(0, 0)
    property bool placed: false

    width: 60; height: 60

    function place() {
        if (placed || area.width <= 0)
            return
        const at = startPosition(area)
        x = at.x
        y = at.y
        placed = true
    }
    onAreaChanged: place()
    Component.onCompleted: place()

    Accessible.role: Accessible.Button
    Accessible.name: "لودو"

    // A soft shadow, then the board's four colours under the picture, so the button reads as
    // ludo even before the picture has loaded.
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 3
        radius: width / 2
        color: "#40000000"
    }
    Rectangle {
        id: face
        anchors.fill: parent
        radius: width / 2
        color: "#2b1747"
        clip: true
        Grid {
            anchors.centerIn: parent
            columns: 2
            spacing: 2
            Repeater {
                model: ["#e53935", "#43a047", "#fdd835", "#1e88e5"]
                Rectangle {
                    required property string modelData
                    width: 18; height: 18; radius: 4
                    color: modelData
                }
            }
        }
        Image {
            anchors.fill: parent
            source: Assets.url("assets/images/ludo/Minimize_icon.png")
            fillMode: Image.PreserveAspectCrop
        }
    }

    DragHandler {
        target: null
        property point startedAt
        onActiveChanged: if (active) startedAt = Qt.point(icon.x, icon.y)
        onTranslationChanged: {
            if (active) {
                icon.x = startedAt.x + translation.x
                icon.y = startedAt.y + translation.y
            }
        }
    }
    TapHandler { onTapped: icon.tapped() }
}
