pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Morvex.Widgets

// A menu of the users pane built from entries {value, label, enabled, bold, separator}: entries
// 48 high in the font colour, separators 1 high at 30 % opacity.
PlainPopup {
    id: menu

    property var entries: []
    property color fillColor: "white"
    property color borderColor: "transparent"
    property int borderWidth: 1
    property color fontColor: "black"
    property bool rightToLeft: false
    property real menuWidth: 210
    // Every entry spans the width with a thin line under it (the submenus).
    property bool lined: false

    // The whole menu's height, known as soon as the entries are set (the column lays its entries
    // out only before the next frame, too late for placing the menu).
    readonly property real fullHeight: entriesHeight(entries) + 2 * borderWidth

    function entriesHeight(list) {
        let sum = 0
        for (let i = 0; i < list.length; ++i)
            sum += list[i].separator ? 1 : 48
        return sum
    }

    signal chosen(string value)

    padding: 0
    width: menuWidth
    height: Math.min(fullHeight, parent ? parent.height - y : fullHeight)
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    background: Rectangle {
        color: menu.fillColor
        border.color: menu.borderColor
        border.width: menu.borderWidth
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: menu.borderWidth
        clip: true
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width
            LayoutMirroring.enabled: menu.rightToLeft
            LayoutMirroring.childrenInherit: true

            Repeater {
                model: menu.entries
                delegate: Item {
                    id: entry
                    required property var modelData
                    required property int index
                    readonly property bool isSeparator: modelData.separator
                    readonly property bool isLast: index === menu.entries.length - 1
                    objectName: isSeparator ? "menuSeparator" : "menuEntry_" + modelData.value
                    width: column.width
                    height: isSeparator ? 1 : 48

                    Rectangle {
                        visible: entry.isSeparator
                        x: 3
                        width: parent.width - 7
                        height: 1
                        color: menu.fontColor
                        opacity: 0.3
                    }
                    Rectangle {
                        anchors.fill: parent
                        visible: !entry.isSeparator && hover.hovered && entry.modelData.enabled
                        color: menu.fontColor
                        opacity: 0.08
                    }
                    Text {
                        visible: !entry.isSeparator
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        text: entry.modelData.label
                        color: menu.fontColor
                        opacity: entry.modelData.enabled ? 1 : 0.4
                        font.pixelSize: 15
                        font.bold: entry.modelData.bold
                        horizontalAlignment: Text.AlignLeft
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        lineHeight: 0.9
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                    Rectangle {
                        visible: menu.lined && !entry.isSeparator && !entry.isLast
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: menu.fontColor
                        opacity: 0.3
                    }
                    HoverHandler { id: hover }
                    // A mouse area takes the whole click: the row under the menu never sees
                    // the release that chose the entry and closed the menu.
                    MouseArea {
                        anchors.fill: parent
                        enabled: !entry.isSeparator && entry.modelData.enabled
                        onClicked: menu.chosen(entry.modelData.value)
                    }
                }
            }
        }
    }
}
