import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.ChatControllers
import Morvex.Widgets

// A picture sent to the member's profile: first the small request ("معاينة", "رفض"), then, on
// preview, a black page with the picture and "قبول", "رفض". While the decision is under way a
// progress layer shows; a failed decision leaves the page idle again.
Popup {
    id: root

    required property GetImgDialogController dialog

    readonly property bool previewing: root.dialog?.previewing ?? false

    objectName: "getImgDialog"
    modal: true
    // The request closes on a click outside; the preview page only through its buttons.
    closePolicy: root.previewing || (root.dialog?.busy ?? false) ? Popup.NoAutoClose
                                                                 : Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 0
    width: root.previewing ? (parent ? parent.width : 500) : Math.min(500, parent ? parent.width : 500)
    height: root.previewing ? (parent ? parent.height : 400) : implicitHeight
    x: parent ? (parent.width - width) / 2 : 0
    y: root.previewing ? 0 : (parent ? Math.max(16, (parent.height - height) / 2) : 0)

    onClosed: root.dialog?.dismissed()

    Connections {
        target: root.dialog
        function onCloseRequested() { root.close() }
    }

    background: Rectangle { color: root.previewing ? "black" : "white"; radius: root.previewing ? 0 : 8 }

    Item {
        anchors.fill: parent
        implicitHeight: request.implicitHeight

        ColumnLayout {
            id: request
            objectName: "getImgRequest"
            anchors.left: parent.left
            anchors.right: parent.right
            visible: !root.previewing
            spacing: 16

            Text {
                objectName: "getImgTitle"
                Layout.fillWidth: true
                Layout.topMargin: 20
                text: root.dialog ? root.dialog.title : ""
                textFormat: Text.PlainText
                color: "black"
                font.family: Fonts.roboto
                font.pixelSize: 16
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Row {
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 20
                spacing: 10
                LayoutMirroring.enabled: true
                RoomDialogButton {
                    objectName: "getImgPreview"
                    label: "معاينة"
                    enabled: !(root.dialog?.busy ?? true)
                    opacity: enabled ? 1 : 0.5
                    fillColor: root.dialog ? root.dialog.buttonColor : "#1E88E5"
                    labelColor: root.dialog ? root.dialog.buttonTextColor : "white"
                    onClicked: root.dialog.preview()
                }
                RoomDialogButton {
                    objectName: "getImgRefuse"
                    label: "رفض"
                    fillColor: root.dialog ? root.dialog.buttonColor : "#1E88E5"
                    labelColor: root.dialog ? root.dialog.buttonTextColor : "white"
                    onClicked: root.dialog.decide(false)
                }
            }
        }

        Item {
            objectName: "getImgPage"
            anchors.fill: parent
            visible: root.previewing

            Image {
                objectName: "getImgPicture"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: bar.top
                anchors.bottomMargin: 40
                source: root.previewing && root.dialog ? root.dialog.pictureSource : ""
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
            Row {
                id: bar
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 10
                anchors.horizontalCenter: parent.horizontalCenter
                height: 50
                spacing: 50
                LayoutMirroring.enabled: true
                RoomDialogButton {
                    objectName: "getImgAccept"
                    anchors.verticalCenter: parent.verticalCenter
                    label: "قبول"
                    enabled: !(root.dialog?.busy ?? true)
                    opacity: enabled ? 1 : 0.5
                    fillColor: root.dialog ? root.dialog.buttonColor : "#1E88E5"
                    labelColor: root.dialog ? root.dialog.buttonTextColor : "white"
                    onClicked: root.dialog.decide(true)
                }
                RoomDialogButton {
                    objectName: "getImgPageRefuse"
                    anchors.verticalCenter: parent.verticalCenter
                    label: "رفض"
                    fillColor: root.dialog ? root.dialog.buttonColor : "#1E88E5"
                    labelColor: root.dialog ? root.dialog.buttonTextColor : "white"
                    onClicked: root.dialog.decide(false)
                }
            }
        }

        // The decision is under way.
        Rectangle {
            objectName: "getImgBusy"
            anchors.fill: parent
            visible: root.dialog?.busy ?? false
            color: root.previewing ? "#42000000" : "#61000000"
            BusyIndicator {
                anchors.centerIn: parent
                running: parent.visible
            }
        }
    }
}
