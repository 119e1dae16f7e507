pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Morvex.EntryAccounts
import Morvex.EntryDialog
import Morvex.Localization
import Morvex.Navigation
import Morvex.Widgets

// The room entry dialog: mode tabs, name row, passwords, enter / dismiss / save, the master's
// room-code button, and the loading view while an entry runs. Laid out right to left whatever the
// language; only its own buttons close it.
Popup {
    id: root

    // The room card's arguments (EntryDialogRoomModel).
    property string roomId: ""
    property string countryId: ""
    property string roomName: ""
    property string controllerTag: ""
    property bool roomIsMeeting: false
    property color mainColor: "#1E88E5"
    property color secondColor: "#90CAF9"
    property color fontColor: "white"

    readonly property Item area: parent
    readonly property alias memberStat: stat

    objectName: "entryRoomDialog"
    modal: true
    padding: 0
    closePolicy: Popup.NoAutoClose
    width: area ? area.width * 0.4 : 400
    x: area ? (area.width - width) / 2 : 0
    y: area ? Math.max(0, (area.height - height) / 2) : 0

    background: Rectangle { color: "#EEEEEE" }

    MemberStat {
        id: stat
        room: ({
            roomId: root.roomId, countryId: root.countryId, roomName: root.roomName,
            controllerTag: root.controllerTag, roomIsMeeting: root.roomIsMeeting,
            mainColor: root.mainColor, secondColor: root.secondColor, fontColor: root.fontColor
        })
        onCloseRequested: root.close()
        onIsLoadingChanged: if (isLoading) loading.open(); else loading.close()
    }

    EnterIconListModel {
        id: iconModel
    }

    UserIconsWidget {
        id: iconButton
        icons: iconModel
    }

    function startEntry() { stat.enterAction(meetingRow.field.text) }

    Column {
        id: content
        width: root.availableWidth
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 0

        // Title band with the three mode tabs, in reading order file, member, visitor.
        Rectangle {
            width: content.width
            height: 55
            gradient: Gradient {
                GradientStop { position: 0.0; color: root.secondColor }
                GradientStop { position: 0.5; color: root.mainColor }
                GradientStop { position: 1.0; color: root.secondColor }
            }

            Row {
                anchors.fill: parent
                anchors.margins: 6
                Repeater {
                    model: [{ mode: 2, key: "file" }, { mode: 1, key: "member" }, { mode: 0, key: "visitor" }]
                    delegate: Rectangle {
                        id: tab
                        required property var modelData
                        readonly property bool current: stat.memberStat === tab.modelData.mode
                        objectName: "entryTab" + tab.modelData.mode
                        width: (content.width - 12) / 3
                        height: 43
                        radius: 4
                        color: current ? Qt.rgba(0.93, 0.93, 0.93, 0.8) : "transparent"
                        Text {
                            anchors.centerIn: parent
                            text: Loc.tr(tab.modelData.key, Loc.revision)
                            textFormat: Text.PlainText
                            color: root.fontColor
                            font.family: Fonts.roboto
                            font.pixelSize: 16
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: stat.setState(tab.modelData.mode)
                        }
                    }
                }
            }
        }

        Item { width: 1; height: 8 }

        UserName {
            id: nameRow
            width: content.width
            initialText: stat.cachedName
            roomPasswordField: roomRow.field
            filePasswordField: fileRow.field
            iconButton: iconButton
            onNameEdited: name => stat.changeName(name)
            onInitialNameSynced: name => stat.changeName(name)
            onEnterPressed: root.startEntry()
            onSavedAccountsClosed: stat.refreshFromCache()
        }

        PasswordRow {
            id: meetingRow
            objectName: "meetingPassword"
            x: 5
            width: content.width - 10
            visible: root.roomIsMeeting
            rightToLeft: true
            hint: "كلمة مرور غرفة الاجتماعات"
        }
        Item { width: 1; height: 5; visible: meetingRow.visible }

        PasswordRow {
            id: roomRow
            objectName: "roomPassword"
            x: 5
            width: content.width - 10
            visible: stat.showRoomPassword
            hint: "كلمة مرور الغرفة"
            Component.onCompleted: field.text = stat.cachedRoomPassword
            onEdited: text => stat.changeRoomPass(text)
            onCleared: stat.clearRoomPassword()
        }
        Item { width: 1; height: 5; visible: roomRow.visible }

        PasswordRow {
            id: fileRow
            objectName: "filePassword"
            x: 5
            width: content.width - 10
            visible: stat.showFilePassword
            rightToLeft: true
            hint: "كلمة مرور الملف"
            Component.onCompleted: field.text = stat.cachedFilePassword
            onEdited: text => stat.changeNamePass(text)
            onCleared: stat.clearFilePassword()
        }
        Item { width: 1; height: 5; visible: fileRow.visible }

        // Enter, dismiss, a gap, save.
        Item {
            width: content.width
            height: 55

            Row {
                anchors.left: parent.left
                anchors.leftMargin: 5
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                DialogButton {
                    objectName: "entryEnter"
                    width: 110
                    height: 45
                    color: root.mainColor
                    textColor: root.fontColor
                    label: Loc.tr("enter", Loc.revision)
                    enabled: !stat.isLoading
                    onTapped: root.startEntry()
                }
                DialogButton {
                    objectName: "entryDialogClose"
                    width: 110
                    height: 45
                    color: "#E0E0E0"
                    textColor: "black"
                    label: Loc.tr("Dism", Loc.revision)
                    onTapped: root.close()
                }
            }

            EntryDialogSaveBtn {
                anchors.right: parent.right
                anchors.rightMargin: 5
                anchors.verticalCenter: parent.verticalCenter
                nameField: nameRow.nameField
                roomPasswordField: roomRow.field
                filePasswordField: fileRow.field
            }
        }

        // The room's master may change the room code instead.
        Item {
            width: content.width
            height: 40
            visible: stat.isMaster

            DialogButton {
                objectName: "changeRoomCode"
                x: 5
                width: parent.width - 10
                height: 35
                color: root.mainColor
                textColor: root.fontColor
                label: Loc.tr("ChangeRoomCode", Loc.revision)
                onTapped: {
                    const card = stat.room
                    root.close()
                    Nav.showDialog("changePassWidget", card)
                }
            }
        }

        Item { width: 1; height: 17 }
        Rectangle { width: content.width; height: 4; color: root.mainColor }
    }

    // The loading view over the dialog while an entry runs.
    Popup {
        id: loading
        objectName: "entryLoading"
        parent: T.Overlay.overlay
        modal: true
        dim: false
        padding: 0
        closePolicy: Popup.NoAutoClose
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.38) }

        // As wide and as high as the entry dialog of the current mode, over it.
        Item {
            anchors.fill: parent
            Item {
                id: loadingBox
                objectName: "entryLoadingBox"
                width: root.width
                height: stat.loadingHeight
                x: (parent.width - width) / 2
                y: Math.max(0, (parent.height - height) / 2)

                Column {
                    anchors.centerIn: parent
                    width: parent.width - 40
                    spacing: 12

                    AnimatedImage {
                        anchors.horizontalCenter: parent.horizontalCenter
                        height: 45
                        width: 45
                        fillMode: Image.PreserveAspectFit
                        source: Assets.url("assets/images/loader3.gif")
                        playing: loading.visible
                    }
                    Text {
                        objectName: "entryLoadingTitle"
                        width: parent.width
                        text: stat.loadingTitle
                        textFormat: Text.PlainText
                        color: "white"
                        font.family: Fonts.roboto
                        font.pixelSize: 14
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }
                    DialogButton {
                        objectName: "entryLoadingDism"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 140
                        height: 45
                        color: "#E0E0E0"
                        textColor: stat.dismissColor
                        label: Loc.tr("Dism", Loc.revision)
                        onTapped: stat.cancelEntry()
                    }
                }
            }
        }
    }
}
