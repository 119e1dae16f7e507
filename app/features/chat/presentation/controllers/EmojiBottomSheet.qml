pragma ComponentBehavior: Bound

import QtQuick
import Morvex.ChatControllers

// The emoji panel above a composer: a tab row (one tab per page, the clock tab for the favourites)
// and a pager of emoji grids. Shown only once the catalogue has loaded.
Rectangle {
    id: root
    objectName: "emojiBottomSheet"

    // The composer's text item that the codes are appended to.
    property Item textInput: null
    property color tabColor: "#f2f2f2"
    readonly property EmojiPanelModel panel: panelModel
    // The composer forwards typing to the room controller.
    signal userIsTyping()

    color: "white"
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    EmojiPanelModel {
        id: panelModel
        textInput: root.textInput
        onUserIsTyping: root.userIsTyping()
        onCurrentPageChanged: pager.currentIndex = panelModel.currentPage
    }

    Item {
        anchors.fill: parent
        visible: panelModel.shown

        Rectangle {
            id: tabRow
            objectName: "emojiTabRow"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 50
            color: root.tabColor

            ListView {
                id: tabs
                objectName: "emojiTabs"
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                orientation: ListView.Horizontal
                model: panelModel.pages
                spacing: 4
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                delegate: Item {
                    id: tab
                    required property int pageIndex
                    required property url tabSource
                    required property bool isCurrent
                    objectName: "emojiTab" + pageIndex
                    width: 46
                    height: tabs.height

                    Image {
                        anchors.centerIn: parent
                        width: 29
                        height: 29
                        source: tab.tabSource
                        fillMode: Image.PreserveAspectFit
                        opacity: tab.isCurrent ? 1 : 0.5
                        sourceSize.width: 58
                        sourceSize.height: 58
                    }

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: panelModel.selectTab(tab.pageIndex)
                    }
                }
            }
        }

        ListView {
            id: pager
            objectName: "emojiPager"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: tabRow.bottom
            anchors.bottom: parent.bottom
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            highlightMoveDuration: 200
            highlightMoveVelocity: -1
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            model: panelModel.pages
            currentIndex: panelModel.currentPage
            onMovementEnded: panelModel.swipedTo(pager.currentIndex)
            onCountChanged: pager.currentIndex = panelModel.currentPage

            delegate: EmojiList {
                required property bool isFavourites
                width: pager.width
                height: pager.height
                onEmojiTapped: (page, index) => panelModel.tapEmoji(page, index)
            }
        }
    }
}
