pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Morvex.RoomAdmin

// The admin action log: who did what to whom and when, copied or (type 100 only) cleared from
// the row menu.
Item {
    id: root
    objectName: "adminReportsPage"
    property string roomId
    property var user: ({})
    property color mainColor: "black"
    property color secondColor: "black"
    property color fontColor: "white"
    readonly property AdminReportsController controller: reports

    AdminReportsController {
        id: reports
        roomId: root.roomId
        user: root.user
    }
    Component.onCompleted: reports.onInit()

    PagedListFrame {
        anchors.fill: parent
        controller: reports
        mainColor: root.mainColor
        secondColor: root.secondColor
        fontColor: root.fontColor
        title: "تقارير المشرفين"
        rowDelegate: Item {
            id: row
            required property var modelData
            required property int index
            readonly property var item: reports.items[index] ?? ({})
            objectName: "reportRow" + index
            width: ListView.view ? ListView.view.width : 0
            height: facts.implicitHeight + 12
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
                Text {
                    text: row.item.name ?? ""
                    textFormat: Text.PlainText
                    color: row.item.nameColor ?? "black"
                    font.bold: true
                    font.pixelSize: 16
                }
                Row {
                    spacing: 12
                    IconLine {
                        visible: row.item.hasAffected ?? false
                        icon: "assets/images/icons/info_i.png"
                        text: row.item.affected ?? ""
                    }
                    IconLine { icon: "assets/images/icons/info_i.png"; text: row.item.action_ar ?? ""; minWidth: 130 }
                }
                IconLine { icon: "assets/images/icons/time.png"; text: row.item.dateText ?? "" }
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
                entries: reports.mayClear
                    ? [{ value: "clear", text: " مسح السجل " }, { value: "copy", text: " نسخ المعلومات " }]
                    : [{ value: "copy", text: " نسخ المعلومات " }]
                onChosen: (value) => {
                    if (value === "clear") confirmClear.open()
                    else AdminReportsController.copyEntry(row.modelData)
                }
            }
        }
    }

    ConfirmDialog {
        id: confirmClear
        objectName: "adminLogClearConfirm"
        question: "هل انت متاكد من مسح السجل؟"
        onAccepted: reports.clear()
    }

    ProgressOverlay { view: reports.progress }
}
