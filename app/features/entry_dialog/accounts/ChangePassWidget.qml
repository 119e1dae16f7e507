pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Morvex.EntryAccounts
import Morvex.Localization
import Morvex.Widgets

// The room code change form of the room's master name: old password, new password, confirmation
// and room code. Laid out right to left; a tap outside, Back or Escape close it.
Popup {
    id: root

    // The room card's entry model (the keys of EntryDialogRoomModel).
    property string roomId: ""
    property string countryId: ""
    property string roomName: ""
    property string controllerTag: ""
    property bool roomIsMeeting: false
    property color mainColor: "#1E88E5"
    property color secondColor: "#90CAF9"
    property color fontColor: "white"

    objectName: "changePassWidget"
    parent: T.Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(400, parent.width * 0.4) : 400
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0

    ChangePassState {
        id: changeState
        onCloseRequested: root.close()
    }

    background: Rectangle {
        color: "#EEEEEE"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        Keys.onBackPressed: root.close()

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 55
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: root.secondColor }
                GradientStop { position: 1; color: root.mainColor }
            }
            Text {
                objectName: "changePassTitle"
                anchors.centerIn: parent
                width: parent.width - 16
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: Loc.tr("ChangeRoomPass", Loc.revision)
                color: root.fontColor
                font.family: Fonts.roboto
                font.pixelSize: 17
                font.bold: true
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 200
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 11
            Layout.bottomMargin: 11
            spacing: 6

            PassForm { id: oldPassword; objectName: "oldPassword"; Layout.fillWidth: true; hint: "كلمة السر القديمة" }
            PassForm { id: newPassword; objectName: "newPassword"; Layout.fillWidth: true; hint: "كلمة السر الجديدة" }
            PassForm { id: confirmation; objectName: "confirmPassword"; Layout.fillWidth: true; hint: "تاكيد كلمة السر" }
            PassForm { id: roomCode; objectName: "roomCode"; Layout.fillWidth: true; hint: "كود الغرفة" }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 12
            spacing: 10

            component FormButton: Rectangle {
                id: formButton
                required property string label
                signal tapped()
                Layout.fillWidth: true
                Layout.preferredHeight: 35
                radius: 3
                Text {
                    anchors.centerIn: parent
                    text: formButton.label
                    textFormat: Text.PlainText
                    color: root.fontColor
                    font.family: Fonts.roboto
                    font.pixelSize: 15
                    font.bold: true
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: formButton.tapped()
                }
            }

            FormButton {
                objectName: "dismissButton"
                color: root.secondColor
                label: Loc.tr("Dism", Loc.revision)
                onTapped: root.close()
            }
            FormButton {
                objectName: "saveButton"
                color: root.mainColor
                label: Loc.tr("SaveC", Loc.revision)
                onTapped: changeState.save(root.roomId, oldPassword.text, newPassword.text, confirmation.text, roomCode.text)
            }
        }
    }
}
