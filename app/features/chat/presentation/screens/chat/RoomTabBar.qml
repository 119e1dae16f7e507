pragma ComponentBehavior: Bound
// The tab row of the main area: the room tab, then one closable tab per private chat. A private
// tab with unread messages blinks red while it is not selected.
import QtQuick
import Morvex.Room

ListView {
    id: bar
    objectName: "roomTabBar"
    required property RoomTabsModel tabs
    required property RoomView room

    orientation: ListView.Horizontal
    spacing: 4
    clip: true
    interactive: contentWidth > width
    model: tabs
    currentIndex: tabs.currentIndex
    boundsBehavior: Flickable.StopAtBounds

    delegate: RoomTab {
        tabs: bar.tabs
        room: bar.room
    }
}
