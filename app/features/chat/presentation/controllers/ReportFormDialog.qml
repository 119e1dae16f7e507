pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Morvex.ChatControllers
import Morvex.Widgets

// The report form: the reason (required), optional pictures, "إرسال" and "إلغاء". Tapping outside
// does not close it.
Popup {
    id: root

    required property ReportFormController dialog

    objectName: "reportFormDialog"
    modal: true
    // The text field takes the keyboard.
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 20
    width: 440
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

    FileDialog {
        id: picker
        title: "إضافة صور"
        fileMode: FileDialog.OpenFiles
        nameFilters: ["Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"]
        onAccepted: root.dialog.addPictures(picker.selectedFiles)
    }

    ColumnLayout {
        anchors.fill: parent
        // The room dialogs read right to left.
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 12

        Text {
            objectName: "reportFormTitle"
            Layout.fillWidth: true
            text: root.dialog ? root.dialog.title : ""
            color: "#1F1F1F"
            font.family: Fonts.roboto
            font.pixelSize: 18
            font.bold: true
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
        }

        TextArea {
            id: reason
            objectName: "reportFormReason"
            Layout.fillWidth: true
            Layout.preferredHeight: 110
            placeholderText: "سبب الإبلاغ"
            wrapMode: TextEdit.Wrap
            font.family: Fonts.roboto
            font.pixelSize: 15
            enabled: !(root.dialog?.sending ?? false)
            background: Rectangle {
                color: "#F5F5F5"
                radius: 6
                border.width: reason.activeFocus ? 2 : 1
                border.color: reason.activeFocus ? "#1E88E5" : "#D0D0D0"
            }
            onTextChanged: if (root.dialog) root.dialog.reason = reason.text
        }

        Flow {
            objectName: "reportFormPictures"
            Layout.fillWidth: true
            spacing: 8

            Repeater {
                model: root.dialog ? root.dialog.pictureNames : []
                delegate: Rectangle {
                    id: chip
                    required property int index
                    required property string modelData
                    height: 32
                    width: Math.min(180, chipRow.implicitWidth + 20)
                    radius: 8
                    color: "#F1F3F4"
                    border.color: "#C4C7C5"
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 6
                        Text {
                            width: Math.min(implicitWidth, 130)
                            text: chip.modelData
                            elide: Text.ElideMiddle
                            color: "#1F1F1F"
                            font.family: Fonts.roboto
                            font.pixelSize: 13
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        SvgIcon {
                            width: 16
                            height: 16
                            anchors.verticalCenter: parent.verticalCenter
                            source: Assets.url("assets/images/cancel.svg")
                            color: "#5F6368"
                            MouseArea {
                                anchors.fill: parent
                                anchors.margins: -4
                                onClicked: root.dialog.removePicture(chip.index)
                            }
                        }
                    }
                }
            }
        }

        DialogTextButton {
            objectName: "reportFormAddPictures"
            label: "إضافة صور"
            enabled: !(root.dialog?.sending ?? false)
            onClicked: picker.open()
        }

        Text {
            objectName: "reportFormError"
            Layout.fillWidth: true
            visible: text !== ""
            text: root.dialog ? root.dialog.error : ""
            color: "#C62828"
            font.family: Fonts.roboto
            font.pixelSize: 13
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            RoomDialogButton {
                objectName: "reportFormSend"
                label: "إرسال"
                enabled: root.dialog ? root.dialog.canSend : false
                opacity: enabled ? 1 : 0.5
                onClicked: root.dialog.send()
            }
            DialogTextButton {
                objectName: "reportFormCancel"
                label: "إلغاء"
                onClicked: root.dialog.cancel()
            }
            BusyIndicator {
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                running: root.dialog?.sending ?? false
                visible: running
            }
            Item { Layout.fillWidth: true }
        }
    }
}
