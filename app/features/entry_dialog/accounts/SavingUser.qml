pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Morvex.EntryAccounts
import Morvex.Widgets

// The saved accounts, live: one row per account in the store's order; a tap outside closes.
Popup {
    id: root

    objectName: "savingUserDialog"
    parent: T.Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 16
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0

    // Listens to the store only while the list is open.
    SavingUserList {
        id: accounts
        onCloseRequested: root.close()
    }
    onAboutToShow: accounts.start()
    onClosed: accounts.stop()

    background: Rectangle {
        color: Qt.rgba(240 / 255, 240 / 255, 240 / 255, 1)
        radius: 4
    }

    contentItem: Rectangle {
        objectName: "savingUserBox"
        implicitWidth: root.parent ? root.parent.width * 0.3 : 240
        implicitHeight: root.parent ? root.parent.height * 0.255 : 160
        color: "white"
        border.width: 1.5
        border.color: "black"

        Text {
            objectName: "savingUserLoadError"
            anchors.fill: parent
            anchors.margins: 8
            visible: accounts.loadErrorText.length > 0
            text: accounts.loadErrorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: Fonts.roboto
            font.pixelSize: 14
        }

        ListView {
            objectName: "savingUserListView"
            // No current row: a list keeps an unseen highlight on it, which chases the row at every
            // move and keeps the window drawing frames while it does.
            currentIndex: -1
            anchors.fill: parent
            anchors.margins: 1.5
            clip: true
            visible: accounts.loaded && accounts.loadErrorText.length === 0
            model: accounts
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: SavingUserDialogBody {
                list: accounts
                width: ListView.view.width
            }
        }
    }
}
