pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Morvex.Widgets
import Morvex.EntryDialog

// The entry icon picker: every enter icon in a grid of nine columns; a tap chooses it.
PlainPopup {
    id: root

    required property EnterIconListModel icons
    readonly property Item area: T.Overlay.overlay

    objectName: "userIconsPicker"
    parent: T.Overlay.overlay
    modal: true
    padding: 0
    width: area ? area.width * 0.4 : 400
    height: area ? area.height * 0.28 : 180
    x: area ? (area.width - width) / 2 : 0
    y: area ? (area.height - height) / 2 : 0
    closePolicy: T.Popup.CloseOnPressOutside | T.Popup.CloseOnEscape

    background: Rectangle {
        color: "white"
        border.width: 4
        border.color: "black"
    }

    GridView {
        id: grid
        objectName: "userIconsGrid"
        anchors.fill: parent
        anchors.margins: 4
        // Icons keep their order whatever the language.
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        clip: true
        model: root.icons
        cellWidth: Math.floor(width / 9)
        cellHeight: root.area ? cellWidth / (root.area.width / (1.5 * root.area.height)) : cellWidth

        delegate: Item {
            id: cell
            required property int index
            required property string path
            width: grid.cellWidth
            height: grid.cellHeight

            Image {
                anchors.fill: parent
                anchors.margins: 4
                source: cell.path
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    root.icons.choose(cell.index)
                    root.close()
                }
            }
        }
    }
    ThinScrollBar {
        flickable: grid
        alwaysOn: true
    }
}
