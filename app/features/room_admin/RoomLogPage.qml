pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Morvex.RoomAdmin

// The entry log: each stay with its reason, address, country, length and times; the row menu
// copies it, lifts a stop, bans the entry, or (type 100 only) clears the log.
Item {
    id: root
    objectName: "roomLogPage"
    property string roomId
    property var user: ({})
    property color mainColor: "black"
    property color secondColor: "black"
    property color fontColor: "white"
    readonly property RoomLogController controller: roomLog

    readonly property var itemTexts: ({
        "1": " مسح السجل ", "2": " نسخ المعلومات ", "4": " الغاء الايقاف",
        "31": " حظر ساعة ", "32": " حظر 24 ساعة ", "3": " حظر الجهاز دائما ", "5": " حظر IP دائما "
    })

    RoomLogController {
        id: roomLog
        roomId: root.roomId
        user: root.user
    }
    Component.onCompleted: roomLog.onInit()

    PagedListFrame {
        anchors.fill: parent
        controller: roomLog
        mainColor: root.mainColor
        secondColor: root.secondColor
        fontColor: root.fontColor
        title: "سجل الغرفة"
        rowDelegate: Item {
            id: row
            required property var modelData
            required property int index
            readonly property var item: roomLog.items[index] ?? ({})
            objectName: "entryRow" + index
            width: ListView.view ? ListView.view.width : 0
            height: facts.implicitHeight + 14
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: (point) => rowMenu.popup(row, point.position.x, point.position.y)
            }
            Column {
                id: facts
                anchors.fill: parent
                anchors.margins: 6
                spacing: 3
                LayoutMirroring.enabled: true
                LayoutMirroring.childrenInherit: true
                Row {
                    spacing: 6
                    Text { text: row.item.reasonText ?? ""; textFormat: Text.PlainText; font.bold: true; font.pixelSize: 16 }
                    Text { text: row.item.name ?? ""; textFormat: Text.PlainText; color: row.item.nameColor ?? "black"; font.bold: true; font.pixelSize: 16 }
                }
                Row {
                    spacing: 12
                    IconLine { icon: "assets/images/icons/time.png"; text: " " + (row.item.ip ?? "") + " " }
                    IconLine { icon: "assets/images/icons/location.png"; text: " " + (row.item.country ?? "") + " "; minWidth: 130 }
                }
                Row {
                    spacing: 12
                    IconLine { icon: "assets/images/icons/duration.png"; iconSize: 17; text: row.item.stayText ?? "" }
                    Column {
                        IconLine { icon: "assets/images/icons/out.png"; iconSize: 13; text: row.item.enterText ?? "" }
                        IconLine { icon: "assets/images/icons/in.png"; iconSize: 13; text: row.item.exitText ?? "" }
                    }
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: "#BDBDBD"
            }
            AdminMenu {
                id: rowMenu
                fillColor: root.mainColor
                textColor: root.fontColor
                entries: (row.item.menu ?? []).map(v => ({ value: v, text: root.itemTexts[v] }))
                onChosen: (value) => {
                    if (value === "1") confirmClear.open()
                    else roomLog.act(value, row.modelData)
                }
            }
        }
    }

    ConfirmDialog {
        id: confirmClear
        objectName: "entryLogClearConfirm"
        question: "هل انت متاكد من مسح السجل؟"
        onAccepted: roomLog.act("1", {})
    }

    ProgressOverlay { view: roomLog.progress }
}
