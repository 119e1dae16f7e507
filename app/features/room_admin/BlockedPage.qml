pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.RoomAdmin

// The bans page: one row per ban with its lift menu, the country-ban button, and the paging bar.
Item {
    id: root
    objectName: "blockedPage"
    property string roomId
    property var user: ({})
    property color mainColor: "black"
    property color secondColor: "black"
    property color fontColor: "white"
    // The room's banned countries, pre-selected in the country-ban dialog.
    property var bannedCountries: []
    readonly property BlockedController controller: blocked

    BlockedController {
        id: blocked
        roomId: root.roomId
        user: root.user
    }
    Component.onCompleted: blocked.onInit()

    PagedListFrame {
        anchors.fill: parent
        controller: blocked
        mainColor: root.mainColor
        secondColor: root.secondColor
        fontColor: root.fontColor
        title: "المحظورين"

        // The country bans follow the ban list's own right.
        Button {
            id: countryBanButton
            objectName: "countryBanButton"
            visible: blocked.hasData
            text: "حظر الدول"
            font.pixelSize: 11
            contentItem: Text {
                text: countryBanButton.text
                textFormat: Text.PlainText
                font: countryBanButton.font
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                color: "transparent"
                radius: 6
                border.color: Qt.rgba(1, 1, 1, 0.2)
            }
            onClicked: {
                blocked.openCountryDialog(root.bannedCountries)
                countryDialog.open()
            }
        }

        rowDelegate: Item {
            id: row
            required property var modelData
            required property int index
            readonly property var item: blocked.items[index] ?? ({})
            objectName: "banRow" + index
            width: ListView.view ? ListView.view.width : 0
            height: facts.implicitHeight + 12
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: (point) => liftMenu.popup(row, point.position.x, point.position.y)
            }
            Column {
                id: facts
                anchors.fill: parent
                anchors.margins: 6
                spacing: 3
                LayoutMirroring.enabled: true
                LayoutMirroring.childrenInherit: true
                Text {
                    text: row.item.nameText ?? ""
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: 16
                }
                Row {
                    spacing: 12
                    IconLine { icon: "assets/images/icons/time.png"; text: row.item.ipText ?? "" }
                    IconLine { icon: "assets/images/icons/location.png"; text: row.item.countryText ?? ""; minWidth: 130 }
                }
                Row {
                    spacing: 12
                    IconLine { icon: "assets/images/icons/duration.png"; text: row.item.durationLine ?? "" }
                    IconLine {
                        icon: "assets/images/icons/moderator.png"
                        text: row.item.bannerName ?? ""
                        textColor: row.item.bannerColor ?? "black"
                        bold: true
                        minWidth: 130
                    }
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
                id: liftMenu
                fillColor: root.secondColor
                borderColor: root.mainColor
                textColor: root.fontColor
                entries: [{ value: "lift", text: "إلغاء الحظر" }]
                onChosen: blocked.lift(row.modelData, root.mainColor, root.fontColor)
            }
        }
    }

    CountryBanDialog {
        id: countryDialog
        controller: blocked
        mainColor: root.mainColor
        fontColor: root.fontColor
    }

    ProgressOverlay { view: blocked.progress }
}
