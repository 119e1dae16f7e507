import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.ChatControllers
import Morvex.Localization
import Morvex.Widgets

// A member's game number: the number, the game colour (a tap opens the colour grid), "Send" and
// "decline".
Popup {
    id: root

    required property GameNumberDialogController dialog

    objectName: "gameNumberDialog"
    modal: true
    // The text field takes the keyboard.
    focus: true
    padding: 20
    width: 360
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0

    onClosed: root.dialog?.dismissed()

    Connections {
        target: root.dialog
        function onCloseRequested() { root.close() }
    }

    background: Rectangle {
        color: "white"
        radius: 8
        border.width: 1
        border.color: "#26000000"
    }

    ColumnLayout {
        anchors.fill: parent
        // The room dialogs read right to left.
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 14

        Text {
            objectName: "gameNumberTitle"
            Layout.fillWidth: true
            text: Loc.tr("AssignGameNumber", Loc.revision)
            color: "#1F1F1F"
            font.family: Fonts.roboto
            font.pixelSize: 18
            font.bold: true
            horizontalAlignment: Text.AlignLeft
        }

        TextField {
            id: numberField
            objectName: "gameNumberField"
            Layout.fillWidth: true
            text: root.dialog ? root.dialog.number : ""
            placeholderText: "اكتب رقم اللعبة"
            horizontalAlignment: TextInput.AlignHCenter
            inputMethodHints: Qt.ImhDigitsOnly
            font.family: Fonts.roboto
            font.pixelSize: 16
            onTextEdited: root.dialog.number = numberField.text
            onReleased: numberField.cursorPosition = root.dialog.caretAfterTap(numberField.cursorPosition, numberField.length)
        }

        Rectangle {
            objectName: "gameColorRow"
            Layout.fillWidth: true
            implicitHeight: 44
            radius: 6
            color: colorArea.containsMouse ? "#F0F0F0" : "transparent"

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                spacing: 12

                Text {
                    Layout.fillWidth: true
                    text: "لون اللعبة"
                    color: "#1F1F1F"
                    font.family: Fonts.roboto
                    font.pixelSize: 15
                    horizontalAlignment: Text.AlignLeft
                }
                Rectangle {
                    objectName: "gameColorSwatch"
                    Layout.preferredWidth: 28
                    Layout.preferredHeight: 28
                    radius: 14
                    color: root.dialog ? root.dialog.gameColor : "black"
                    border.width: 1
                    border.color: "#40000000"
                }
            }

            MouseArea {
                id: colorArea
                objectName: "gameColorArea"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.dialog.chooseColor()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            RoomDialogButton {
                objectName: "gameNumberSend"
                label: Loc.tr("Send", Loc.revision)
                onClicked: root.dialog.send()
            }
            DialogTextButton {
                objectName: "gameNumberDecline"
                label: Loc.tr("decline", Loc.revision)
                onClicked: root.dialog.decline()
            }
            Item { Layout.fillWidth: true }
        }
    }
}
