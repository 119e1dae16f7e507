pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.ChatControllers
import Morvex.Widgets

// "حافظة الرسائل": the 30 saved texts, each with a share sign that hands it to the composer; Save
// and Close.
Popup {
    id: root

    required property SavedMessageDialogController dialog

    objectName: "savedMessageDialog"
    modal: true
    focus: true
    padding: 0
    width: parent ? parent.width * 0.52 : 400
    height: parent ? Math.min(parent.height - 32, 620) : 500
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0

    onClosed: root.dialog?.dismissed()

    Connections {
        target: root.dialog
        function onCloseRequested() { root.close() }
    }

    background: Rectangle {
        color: root.dialog ? root.dialog.background : "white"
        border.width: 1
        border.color: "#26000000"
    }

    ColumnLayout {
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            color: "white"
            Text {
                anchors.centerIn: parent
                text: "حافظة الرسائل"
                color: "black"
                font.family: Fonts.roboto
                font.pixelSize: 17
                font.bold: true
            }
        }

        ListView {
            id: list
            objectName: "savedMessageSlots"
            // No current row: a list keeps an unseen highlight on it, which chases the row at every
            // move and keeps the window drawing frames while it does.
            currentIndex: -1
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 6
            topMargin: 6
            model: root.dialog ? root.dialog.texts.length : 0
            delegate: Rectangle {
                id: slot
                required property int index
                width: list.width - 12
                x: 6
                height: Math.max(44, field.implicitHeight + 8)
                color: "white"
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 4
                    spacing: 6
                    TextArea {
                        id: field
                        objectName: "savedMessageSlot" + slot.index
                        Layout.fillWidth: true
                        text: root.dialog ? root.dialog.texts[slot.index] : ""
                        wrapMode: TextEdit.Wrap
                        // Under the mirrored layout this puts the text on the right.
                        horizontalAlignment: TextEdit.AlignLeft
                        font.family: Fonts.roboto
                        font.pixelSize: 15
                        font.bold: true
                        background: Rectangle { color: "white"; border.width: 1; border.color: "#E0E0E0" }
                        onTextChanged: if (root.dialog) root.dialog.setText(slot.index, field.text)
                        // The press has placed the caret by the time of the release.
                        onReleased: if (field.selectedText === "")
                            field.cursorPosition = root.dialog.caretAfterTap(field.cursorPosition, field.length)
                    }
                    Image {
                        objectName: "savedMessageShare" + slot.index
                        Layout.preferredWidth: 25
                        Layout.preferredHeight: 25
                        source: Assets.url("assets/images/icons/share.png")
                        fillMode: Image.PreserveAspectFit
                        MouseArea {
                            anchors.fill: parent
                            onClicked: root.dialog.share(slot.index)
                        }
                    }
                }
            }
        }

        Text {
            objectName: "savedMessageError"
            Layout.fillWidth: true
            visible: text !== ""
            text: root.dialog ? root.dialog.error : ""
            textFormat: Text.PlainText
            color: "#C62828"
            font.family: Fonts.roboto
            font.pixelSize: 13
            horizontalAlignment: Text.AlignHCenter
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 58
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: root.dialog ? root.dialog.secondColor : "white" }
                GradientStop { position: 1.0; color: root.dialog ? root.dialog.background : "white" }
            }
            Row {
                anchors.centerIn: parent
                spacing: 12
                RoomDialogButton {
                    objectName: "savedMessageSave"
                    label: root.dialog ? root.dialog.saveLabel : ""
                    fillColor: "#33000000"
                    labelColor: root.dialog ? root.dialog.buttonTextColor : "white"
                    onClicked: root.dialog.save()
                }
                RoomDialogButton {
                    objectName: "savedMessageClose"
                    label: root.dialog ? root.dialog.closeLabel : ""
                    fillColor: "#33000000"
                    labelColor: root.dialog ? root.dialog.buttonTextColor : "white"
                    onClicked: root.dialog.close()
                }
            }
        }
    }
}
