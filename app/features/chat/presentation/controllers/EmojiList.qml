pragma ComponentBehavior: Bound

import QtQuick
import Morvex.Widgets

// The grid of one emoji page, laid out left to right; a tap goes to the panel model.
Item {
    id: root

    required property QtObject emojis
    required property int columns
    required property int pageIndex
    signal emojiTapped(int pageIndex, int index)

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    GridView {
        id: grid
        objectName: "emojiGrid" + root.pageIndex
        anchors.fill: parent
        clip: true
        model: root.emojis
        cellWidth: Math.floor((width - 10) / root.columns)
        cellHeight: cellWidth
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds

        delegate: Item {
            id: cell
            required property int index
            required property url source
            required property string code
            width: grid.cellWidth
            height: grid.cellHeight

            Image {
                id: picture
                anchors.fill: parent
                anchors.margins: 4
                source: cell.source
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                smooth: true
            }

            Spinner {
                color: "#757575"
                anchors.centerIn: parent
                width: 16
                height: 16
                visible: picture.status === Image.Loading
            }

            // The grey error mark of a picture that could not be loaded.
            Item {
                anchors.centerIn: parent
                width: 18
                height: 18
                visible: picture.status === Image.Error
                Rectangle {
                    anchors.centerIn: parent
                    width: 18
                    height: 2
                    radius: 1
                    color: "#9e9e9e"
                    rotation: 45
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: 18
                    height: 2
                    radius: 1
                    color: "#9e9e9e"
                    rotation: -45
                }
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.emojiTapped(root.pageIndex, cell.index)
            }
        }
    }
    ThinScrollBar {
        flickable: grid
        alwaysOn: true
    }
}
