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
        title: "إضافة صورة"
        fileMode: FileDialog.OpenFiles
        nameFilters: ["Images (*.jpg *.jpeg *.png *.webp)"]
        onAccepted: root.dialog.addPictures(picker.selectedFiles)
        onRejected: root.dialog.addPictures([])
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
            textFormat: Text.PlainText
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
            // Three lines, then it scrolls inside.
            Layout.preferredHeight: 3 * 22 + topPadding + bottomPadding
            placeholderText: "سبب البلاغ"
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
            // The controller caps the text; the field shows what it kept.
            onTextChanged: {
                if (!root.dialog)
                    return
                root.dialog.reason = reason.text
                if (reason.text !== root.dialog.reason)
                    reason.text = root.dialog.reason
            }
        }

        Text {
            objectName: "reportFormCounter"
            Layout.fillWidth: true
            text: reason.length + " / " + (root.dialog ? root.dialog.maxReasonLength : 0)
            textFormat: Text.PlainText
            color: "#757575"
            font.family: Fonts.roboto
            font.pixelSize: 12
            horizontalAlignment: Text.AlignRight
        }

        DialogTextButton {
            objectName: "reportFormAddPictures"
            label: "إضافة صورة"
            enabled: root.dialog?.canAddPictures ?? false
            opacity: enabled ? 1 : 0.5
            onClicked: {
                root.dialog.picking = true
                picker.open()
            }
        }

        Text {
            objectName: "reportFormNote"
            Layout.fillWidth: true
            text: "اختياري • حتى 5 صور • 5 ميجابايت للصورة\nJPG، PNG، WebP"
            color: "#757575"
            font.family: Fonts.roboto
            font.pixelSize: 12
            horizontalAlignment: Text.AlignLeft
        }

        Flow {
            objectName: "reportFormPictures"
            Layout.fillWidth: true
            Layout.topMargin: 12
            spacing: 8
            visible: (root.dialog?.pictures.length ?? 0) > 0

            Repeater {
                model: root.dialog ? root.dialog.pictures : []
                delegate: Rectangle {
                    id: thumb
                    required property int index
                    required property var modelData
                    width: 96
                    height: 96
                    radius: 8
                    color: "#EEEEEE"
                    clip: true

                    Image {
                        id: thumbImage
                        anchors.fill: parent
                        source: thumb.modelData.source
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                    }
                    SvgIcon {
                        anchors.centerIn: parent
                        width: 34
                        height: 34
                        visible: thumbImage.status === Image.Error
                        source: Assets.url("assets/images/cancel.svg")
                        color: "#73000000"
                    }
                    Rectangle {
                        objectName: "reportFormRemovePicture"
                        anchors.top: parent.top
                        anchors.left: parent.left
                        anchors.margins: 4
                        width: 22
                        height: 22
                        radius: 11
                        color: "#CC000000"
                        opacity: removeArea.enabled ? 1 : 0.5
                        SvgIcon {
                            anchors.centerIn: parent
                            width: 14
                            height: 14
                            source: Assets.url("assets/images/cancel.svg")
                            color: "white"
                        }
                        MouseArea {
                            id: removeArea
                            anchors.fill: parent
                            enabled: !(root.dialog?.sending ?? false)
                            hoverEnabled: true
                            ToolTip.visible: containsMouse
                            ToolTip.text: "حذف الصورة"
                            onClicked: root.dialog.removePicture(thumb.index)
                        }
                    }
                }
            }
        }

        Text {
            objectName: "reportFormError"
            Layout.fillWidth: true
            visible: text !== ""
            text: root.dialog ? root.dialog.error : ""
            textFormat: Text.PlainText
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
                enabled: !(root.dialog?.sending ?? false) && !(root.dialog?.picking ?? false)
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
