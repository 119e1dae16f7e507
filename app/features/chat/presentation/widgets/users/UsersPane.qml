pragma ComponentBehavior: Bound

import QtQuick
import Morvex.Widgets
import Morvex.RoomUsers

// The room's users pane: the list of joined users with their row menus and the supervisor menu.
// The list always runs right to left.
Item {
    id: pane
    objectName: "usersPane"

    readonly property alias controller: ctl
    // The menus, once first opened.
    readonly property QtObject rowMenu: rowMenuSlot.object
    readonly property QtObject adminMenu: adminMenuSlot.object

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
    ThinScrollBar {
        objectName: "usersScrollBar"
        flickable: list
    }

    property string menuUserId: ""

    // Below the row, or at the pointer where the menu opens there; a menu that does not fit below
    // opens above the row, else as low as it fits in the pane.
    function openRowMenu(userId, item, point) {
        menuUserId = userId
        const rowMenu = rowMenuSlot.get()
        rowMenu.entries = ctl.rowMenu(userId)
        const p = ctl.menusAtPointer ? item.mapToItem(pane, point.x - item.width + rowMenu.width, point.y)
                                     : item.mapToItem(pane, 0, item.height)
        const h = Math.min(rowMenu.fullHeight, pane.height)
        const above = ctl.menusAtPointer ? p.y - h : p.y - item.height - h
        rowMenu.x = Math.max(0, Math.min(p.x + item.width - rowMenu.width, pane.width - rowMenu.width))
        rowMenu.y = p.y + h <= pane.height ? p.y : (above >= 0 ? above : Math.max(0, pane.height - h))
        rowMenu.open()
    }

    LazyObject {
        id: rowMenuSlot
        source: Qt.resolvedUrl("PaneMenu.qml")
        host: pane
        inputs: ({ objectName: "rowMenu", borderWidth: 2 })
        bindings: ({
            menuWidth: () => Math.min(260, pane.width),
            fillColor: () => ctl.background2,
            borderColor: () => ctl.background1,
            fontColor: () => ctl.fontColor,
            rightToLeft: () => ctl.rightToLeft
        })
        onMade: (menu) => menu.chosen.connect(pane, (value) => {
            menu.close()
            ctl.chooseRowEntry(pane.menuUserId, value)
        })
    }

    // The supervisor menu and its submenus sit against the window's left edge, 100 below its top;
    // the controller opens and closes them.
    LazyObject {
        id: adminMenuSlot
        source: Qt.resolvedUrl("PaneMenu.qml")
        host: pane
        inputs: ({ objectName: "adminMenu", x: 0, y: 100, borderWidth: 1 })
        // Placed and filled before it shows.
        bindings: ({
            parent: () => pane.Window.contentItem ? pane.Window.contentItem : pane,
            menuWidth: () => ctl.adminMenu === "main" ? 210 : 270,
            lined: () => ctl.adminMenu !== "main",
            entries: () => ctl.adminEntries,
            fillColor: () => ctl.background2,
            borderColor: () => ctl.background1,
            fontColor: () => ctl.fontColor,
            rightToLeft: () => ctl.rightToLeft,
            visible: () => ctl.adminMenu !== ""
        })
        onMade: (menu) => {
            menu.chosen.connect(pane, (value) => ctl.chooseAdminEntry(value))
            // A menu closed because the pane goes calls nothing: the pane's names are gone.
            menu.closed.connect(pane, () => {
                if (ctl !== null && ctl.adminMenu !== "")
                    ctl.dismissAdminMenu()
            })
        }
    }
    Connections {
        target: ctl
        function onAdminMenuChanged() {
            if (ctl.adminMenu !== "")
                adminMenuSlot.get()
        }
    }
}
