pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.Setting
import Morvex.Widgets

// The users blocked on this device, each with "إلغاء الحظر / Unblock"; stays open when the last
// one goes.
Popup {
    id: dialog

    required property SettingPageModel model

    objectName: "blockedUsersDialog"
    modal: true
    padding: 20
    width: 460
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0
    onAboutToShow: dialog.model.refreshBlockedUsers()

    background: Rectangle { color: "white"; radius: 14 }

    ColumnLayout {
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 14

        Text {
            Layout.fillWidth: true
            text: "قائمة المحظورين / Blocked Users"
            font.pixelSize: 17
            font.bold: true
            horizontalAlignment: Text.AlignLeft
        }
        Text {
            objectName: "blockedEmptyText"
            visible: list.count === 0
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            text: "لا يوجد مستخدمون محظورون حالياً.\nNo blocked users yet."
            font.pixelSize: 14
            color: "#6b6b6b"
            horizontalAlignment: Text.AlignHCenter
        }
        ListView {
            id: list
            objectName: "blockedList"
            // No current row: a list keeps an unseen highlight on it, which chases the row at every
            // move and keeps the window drawing frames while it does.
            currentIndex: -1
            visible: count > 0
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 320)
            clip: true
            spacing: 8
            model: dialog.model.blockedUsers
            delegate: Rectangle {
                id: row
                required property string userId
                required property string title
                required property string subtitle
                objectName: "blockedRow"
                width: ListView.view.width
                height: 60
                radius: 10
                color: "#f6f7f9"
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    spacing: 10
                    SvgIconBox { source: "qrc:/qt/qml/Morvex/Setting/icons/person.svg"; accent: "#607d8b" }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text { Layout.fillWidth: true; text: row.title; textFormat: Text.PlainText; font.pixelSize: 14; font.bold: true; elide: Text.ElideRight; horizontalAlignment: Text.AlignLeft }
                        Text { Layout.fillWidth: true; text: row.subtitle; textFormat: Text.PlainText; font.pixelSize: 12; color: "#6b6b6b"; elide: Text.ElideRight; horizontalAlignment: Text.AlignLeft }
                    }
                    PageButton {
                        objectName: "unblockButton"
                        text: "إلغاء الحظر / Unblock"
                        fill: "#2e7d32"
                        onClicked: dialog.model.unblock(row.userId)
                    }
                }
            }
        }
        PageButton {
            objectName: "blockedCloseButton"
            Layout.alignment: Qt.AlignRight
            text: "إغلاق / Close"
            fill: "#455a64"
            onClicked: dialog.close()
        }
    }
}
