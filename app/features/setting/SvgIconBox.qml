import QtQuick
import Morvex.Widgets

// A tinted square holding a one-colour icon.
Rectangle {
    id: box

    property url source
    property color accent: "black"

    implicitWidth: 36
    implicitHeight: 36
    radius: 10
    color: Qt.rgba(box.accent.r, box.accent.g, box.accent.b, 0.12)
    SvgIcon {
        anchors.centerIn: parent
        width: 20
        height: 20
        source: box.source
        color: box.accent
    }
}
