pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Morvex.Widgets
import Morvex.Localization

// The pop-up of a bubble's menus: entries from C++ ({"value", "label", "translate", "enabled",
// "separator"}), on the room's second background with a border in its first background. Its
// whole size is known from the entries as soon as they are set, so that it can be placed inside
// the window before it is drawn (openAt).
PlainPopup {
    id: menu

    property var entries: []
    property color surface: "white"
    property color borderColor: "#cccccc"
    property color textColor: "black"
    property bool rightToLeft: true

    signal chosen(string value)

    readonly property real fullWidth: 200 + leftPadding + rightPadding
    readonly property real fullHeight: entriesHeight(entries) + topPadding + bottomPadding

    function entriesHeight(list: var): real {
        let sum = 0
        for (let i = 0; i < list.length; ++i)
            sum += list[i].separator ? 1 : 48
        return sum
    }

    // At the point (in the coordinates of the menu's parent) where it fits; moved left, and above
    // the point, when it would cross the parent's right or bottom edge.
    function openAt(px: real, py: real): void {
        const area = menu.parent
        const h = Math.min(menu.fullHeight, area.height)
        menu.x = Math.max(0, Math.min(px, area.width - menu.fullWidth))
        menu.y = py + h <= area.height ? py : Math.max(0, Math.min(py - h, area.height - h))
        menu.open()
    }

    objectName: "bubbleMenu"
    padding: 4
    width: fullWidth
    height: Math.min(fullHeight, parent ? parent.height : fullHeight)
    margins: 0
    modal: false
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    background: Rectangle {
        color: menu.surface
        border.color: menu.borderColor
        radius: 4
    }
    Column {
        width: 200
        Repeater {
            model: menu.entries
            delegate: Item {
                id: entryItem
                required property var modelData
                width: 200
                height: entryItem.modelData.separator ? 1 : 48
                Rectangle {
                    visible: entryItem.modelData.separator
                    // On the labels' side of the menu.
                    x: menu.rightToLeft ? parent.width - width - 3 : 3
                    width: 160
                    height: 1
                    color: menu.textColor
                    opacity: 0.3
                }
                Rectangle {
                    anchors.fill: parent
                    visible: !entryItem.modelData.separator && hover.hovered && entryItem.modelData.enabled
                    color: Qt.rgba(0, 0, 0, 0.06)
                }
                Text {
                    visible: !entryItem.modelData.separator
                    objectName: "menuEntry_" + entryItem.modelData.value
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: menu.rightToLeft ? Text.AlignRight : Text.AlignLeft
                    text: entryItem.modelData.translate ? " " + Loc.tr(entryItem.modelData.label, Loc.revision) + " "
                                                        : entryItem.modelData.label
                    textFormat: Text.PlainText
                    color: menu.textColor
                    opacity: entryItem.modelData.enabled ? 1 : 0.4
                    font.pixelSize: 14
                    elide: Text.ElideRight
                }
                HoverHandler { id: hover }
                TapHandler {
                    enabled: !entryItem.modelData.separator && entryItem.modelData.enabled
                    onTapped: {
                        menu.close()
                        menu.chosen(entryItem.modelData.value)
                    }
                }
            }
        }
    }
}
