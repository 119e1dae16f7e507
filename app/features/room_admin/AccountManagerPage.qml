pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.RoomAdmin
import Morvex.Widgets

// The accounts page: every account with its lock and permission icons (stronger accounts keep an
// empty place), the row menu, the add button and the four role filters with their counts.
Item {
    id: root
    objectName: "accountManagerPage"
    property string roomId
    property var user: ({})
    property var roomRecord: ({})
    property color mainColor: "black"
    property color secondColor: "black"
    property color fontColor: "white"
    readonly property AccountManagerController controller: accounts
    // The editor panel is the room window's: an empty map opens it for a new account.
    signal editorRequested(var account)

    AccountManagerController {
        id: accounts
        onEditorRequested: (account) => root.editorRequested(account)
        onDeleteRequested: (account) => {
            confirmDelete.account = account
            confirmDelete.open()
        }
    }
    Component.onCompleted: {
        accounts.setup(root.roomId, root.user, root.mainColor, root.fontColor)
        accounts.onInit()
    }

    function colorOf(code) {
        const colors = root.roomRecord && root.roomRecord.colors ? root.roomRecord.colors : ({})
        const parts = String(colors[code] ?? "0|0|0").split("|")
        return Qt.rgba((parseInt(parts[0]) & 255) / 255, (parseInt(parts[1]) & 255) / 255, (parseInt(parts[2]) & 255) / 255, 1)
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(root.mainColor.r, root.mainColor.g, root.mainColor.b, 0.15)
    }
    BusyIndicator {
        objectName: "accountsLoading"
        anchors.centerIn: parent
        running: accounts.loading
        visible: running
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !accounts.loading

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            color: root.mainColor
            Text {
                anchors.centerIn: parent
                text: "ادارة الحسابات"
                color: root.fontColor
                font.pixelSize: 16
                font.bold: true
            }
            Text {
                objectName: "accountsTotal"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: " [" + accounts.totalCount + "] " + " :Total "
                textFormat: Text.PlainText
                color: root.fontColor
                font.pixelSize: 13
            }
        }

        ListView {
            objectName: "accountRows"
            // No current row: a list keeps an unseen highlight on it, which chases the row at every
            // move and keeps the window drawing frames while it does.
            currentIndex: -1
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: accounts.rows
            delegate: Item {
                id: row
                required property var modelData
                required property int index
                objectName: "accountRow" + index
                width: ListView.view.width
                height: 58
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: (point) => rowMenu.popup(row, point.position.x, point.position.y)
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 6
                    visible: !row.modelData.hidden
                    spacing: 8
                    Image {
                        objectName: "lockIcon" + row.index
                        Layout.preferredHeight: 27
                        Layout.preferredWidth: 27
                        sourceSize.width: 27
                        sourceSize.height: 27
                        source: Assets.url(row.modelData.locked ? "assets/images/icons/lock.png" : "assets/images/icons/unlock.png")
                        enabled: !row.modelData.lockBusy
                        opacity: enabled ? 1 : 0.4
                        TapHandler { onTapped: accounts.lockTapped(row.modelData) }
                    }
                    Column {
                        Layout.fillWidth: true
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignRight
                            text: row.modelData.username ?? ""
                            textFormat: Text.PlainText
                            color: row.modelData.nameColor
                            font.bold: true
                            font.pixelSize: 16
                            elide: Text.ElideLeft
                        }
                        Row {
                            anchors.right: parent.right
                            LayoutMirroring.enabled: false
                            spacing: 2
                            Repeater {
                                model: row.modelData.icons
                                delegate: Image {
                                    required property var modelData
                                    width: 18
                                    height: 18
                                    sourceSize.width: 18
                                    sourceSize.height: 18
                                    source: Assets.url("assets/images/memberPer/" + modelData + ".png")
                                }
                            }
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
                    entries: [{ value: "1", text: " حذف الحساب " }, { value: "2", text: " تعديل الحساب " }]
                    onChosen: (value) => accounts.rowAction(value, row.modelData)
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 100
            color: "white"
            border.color: "#E0E0E0"
            RowLayout {
                anchors.fill: parent
                anchors.margins: 8
                Rectangle {
                    objectName: "accountAdd"
                    Layout.preferredWidth: 56
                    Layout.preferredHeight: 56
                    radius: 28
                    color: root.mainColor
                    Text { anchors.centerIn: parent; text: "+"; color: "white"; font.pixelSize: 32; font.bold: true }
                    TapHandler { onTapped: accounts.add() }
                }
                Column {
                    Layout.fillWidth: true
                    RoleFilter { count: accounts.roleCounts["10"]; label: "سوبر ادمن"; tint: root.colorOf("10")
                        checked: accounts.superAdminFilter; onToggled: (on) => accounts.superAdminFilter = on }
                    RoleFilter { count: accounts.roleCounts["20"]; label: "ميمبر"; tint: root.colorOf("20")
                        checked: accounts.memberFilter; onToggled: (on) => accounts.memberFilter = on }
                }
                Column {
                    Layout.fillWidth: true
                    RoleFilter { count: accounts.roleCounts["1"]; label: "ماستر روم"; tint: root.colorOf("100")
                        checked: accounts.masterFilter; onToggled: (on) => accounts.masterFilter = on }
                    RoleFilter { count: accounts.roleCounts["15"]; label: "ادمن"; tint: root.colorOf("15")
                        checked: accounts.adminFilter; onToggled: (on) => accounts.adminFilter = on }
                }
            }
        }
    }

    component RoleFilter: Row {
        id: filter
        property int count: 0
        property string label
        property color tint: "black"
        property bool checked: false
        signal toggled(bool on)
        spacing: 4
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: " [" + filter.count + "] " + filter.label
            textFormat: Text.PlainText
            color: filter.tint
            font.bold: true
            font.pixelSize: 12
        }
        CheckBox {
            checked: filter.checked
            onToggled: filter.toggled(checked)
        }
    }

    ConfirmDialog {
        id: confirmDelete
        objectName: "accountDeleteConfirm"
        property var account: ({})
        question: "هل انت متاكد من حذف العضو؟"
        onAccepted: accounts.confirmDelete(account)
    }

    ProgressOverlay { view: accounts.progress }
}
