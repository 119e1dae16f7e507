import QtQuick
import QtQuick.Controls.Basic
import Morvex.Localization

// An entry of the home menus: white text on the dark menu, a light band under the pointer; right
// to left in Arabic.
MenuItem {
    id: item

    LayoutMirroring.enabled: Loc.rightToLeft
    LayoutMirroring.childrenInherit: true

    property color textColor: "white"

    implicitHeight: 38
    leftPadding: 16
    rightPadding: 16

    contentItem: Text {
        text: item.text
        textFormat: Text.PlainText
        color: item.textColor
        font.pixelSize: 15
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
    }

    background: Rectangle {
        color: item.highlighted ? "#3fffffff" : "transparent"
    }
}
