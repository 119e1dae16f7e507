import QtQuick
import Morvex.Widgets
import Morvex.Billiards

// The round button that brings a minimised billiards game back. It stays 8 pixels inside the
// window, also after the window shrinks, and can be dragged anywhere within it.
BilliardsFloatingIcon {
    id: icon
    objectName: "billiards-floating-icon"

    // The wanted place; the drawn place is kept inside the window.
    property point wanted: Qt.point(-1, -1)
    readonly property size area: parent ? Qt.size(parent.width, parent.height) : Qt.size(0, 0)
    readonly property point drawn: clampedPosition(wanted, area)

    width: 64; height: 64
    x: drawn.x
    y: drawn.y

    function place() {
        if (wanted.x < 0 && area.width > 0)
            wanted = startPosition(area)
    }
    onAreaChanged: place()
    Component.onCompleted: place()

    Accessible.role: Accessible.Button
    Accessible.name: "البلياردو"

    // A soft shadow, the green ring and the picture inside it.
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 3
        radius: width / 2
        color: "#40000000"
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#2ecc71" }
            GradientStop { position: 1; color: "#0e8a4a" }
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: 3
            radius: width / 2
            color: "#0b1a12"
            clip: true
            Image {
                anchors.fill: parent
                source: Assets.url("assets/images/Billiards/Billiards_icon.png")
                fillMode: Image.PreserveAspectFit
            }
        }
    }

    DragHandler {
        id: drag
        target: null
        property point startedAt
        onActiveChanged: if (active) startedAt = icon.drawn
        onTranslationChanged: {
            if (active)
                icon.wanted = icon.clampedPosition(Qt.point(startedAt.x + translation.x, startedAt.y + translation.y), icon.area)
        }
    }
    TapHandler { onTapped: icon.tapped() }
}
