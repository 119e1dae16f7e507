pragma ComponentBehavior: Bound
// The room menu of the own user, anchored 40 from the left and 70 from the top of the window; in a
// window too low for it, it is moved up and kept inside.
import QtQuick
import QtQuick.Templates as T
import Morvex.Widgets
import Morvex.Room

PlainPopup {
    id: menu
    objectName: "roomMenu"
    required property RoomView room

    function openFor() {
        menu.room.menu.refresh()
        open()
    }

    x: 40
    y: 70
    margins: 0
    padding: 0
    width: 260
    modal: false
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    background: Rectangle { color: Qt.rgba(76 / 255, 76 / 255, 76 / 255, 1) }

    Column {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        Repeater {
            model: menu.room.menu
            delegate: RoomMenuEntry {
                width: menu.width
                room: menu.room
                onCloseRequested: menu.close()
            }
        }
    }
}
