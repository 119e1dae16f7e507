import QtQuick
import QtQuick.Controls.Basic

// The dark context menu of the home page.
Menu {
    id: menu

    topPadding: 6
    bottomPadding: 6
    implicitWidth: 210

    background: Rectangle {
        implicitWidth: 210
        color: "#2b2f33"
        radius: 6
        border.width: 1
        border.color: "#44ffffff"
    }
}
