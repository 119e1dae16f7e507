pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Morvex.Widgets
import Morvex.RoomUsers

// The room's users pane: the list of joined users with their row menus and the supervisor menu.
// The list always runs right to left.
Item {
    id: pane
    objectName: "usersPane"

    readonly property alias controller: ctl
    readonly property alias rowMenu: rowMenu
    readonly property alias adminMenu: adminMenu

    UsersPaneController { id: ctl }

    ListView {
        id: list
        objectName: "usersList"
        // No current row: a list keeps an unseen highlight on it, which chases the row at every
        // move and keeps the window drawing frames while it does.
        currentIndex: -1
        anchors.fill: parent
        clip: true
        reuseItems: true
        // As the message list: only the rows in sight are held.
        cacheBuffer: 0
        boundsBehavior: Flickable.StopAtBounds
        model: ctl.users
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        T.ScrollBar.vertical: ThinScrollBar { objectName: "usersScrollBar"; policy: T.ScrollBar.AsNeeded }

        delegate: UserRow {
            id: rowItem
            width: list.width
            fontColor: ctl.fontColor
            menuAtPointer: ctl.menusAtPointer
            shadeOnHover: ctl.shadeOnHover
            onTapped: function(item, point) { pane.openRowMenu(rowItem.userId, item, point) }
            onDoubleTapped: if (rowItem.card || ctl.doubleClickOpensChat) ctl.doubleTap(rowItem.userId)
        }
    }

    property string menuUserId: ""

    // Below the row, or at the pointer where the menu opens there; a menu that does not fit below
    // opens above the row, else as low as it fits in the pane.
    function openRowMenu(userId, item, point) {
        menuUserId = userId
        rowMenu.entries = ctl.rowMenu(userId)
        const p = ctl.menusAtPointer ? item.mapToItem(pane, point.x - item.width + rowMenu.width, point.y)
                                     : item.mapToItem(pane, 0, item.height)
        const h = Math.min(rowMenu.fullHeight, pane.height)
        const above = ctl.menusAtPointer ? p.y - h : p.y - item.height - h
        rowMenu.x = Math.max(0, Math.min(p.x + item.width - rowMenu.width, pane.width - rowMenu.width))
        rowMenu.y = p.y + h <= pane.height ? p.y : (above >= 0 ? above : Math.max(0, pane.height - h))
        rowMenu.open()
    }

    PaneMenu {
        id: rowMenu
        objectName: "rowMenu"
        parent: pane
        menuWidth: Math.min(260, pane.width)
        fillColor: ctl.background2
        borderColor: ctl.background1
        borderWidth: 2
        fontColor: ctl.fontColor
        rightToLeft: ctl.rightToLeft
        onChosen: function(value) {
            rowMenu.close()
            ctl.chooseRowEntry(pane.menuUserId, value)
        }
    }

    // The supervisor menu and its submenus sit against the window's left edge, 100 below its top.
    PaneMenu {
        id: adminMenu
        objectName: "adminMenu"
        parent: pane.Window.contentItem ? pane.Window.contentItem : pane
        x: 0
        y: 100
        menuWidth: ctl.adminMenu === "main" ? 210 : 270
        lined: ctl.adminMenu !== "main"
        entries: ctl.adminEntries
        visible: ctl.adminMenu !== ""
        fillColor: ctl.background2
        borderColor: ctl.background1
        borderWidth: 1
        fontColor: ctl.fontColor
        rightToLeft: ctl.rightToLeft
        onChosen: function(value) { ctl.chooseAdminEntry(value) }
        onClosed: if (ctl.adminMenu !== "") ctl.dismissAdminMenu()
    }
}
