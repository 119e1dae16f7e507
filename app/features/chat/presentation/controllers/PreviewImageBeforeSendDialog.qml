import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Morvex.ChatControllers
import Morvex.Widgets

// The picked picture before it is sent: a bar with the close icon, the picture fitted inside,
// and the send picture. Over a dark barrier that a tap does not dismiss.
Popup {
    id: root

    required property PreviewImageBeforeSend dialog

    objectName: "previewImageBeforeSend"
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    width: parent ? parent.width * 0.6 : 480
    height: Math.min(implicitHeight, parent ? parent.height * 0.7 : implicitHeight)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0

    onClosed: root.dialog?.dismissed()

    Connections {
        target: root.dialog
        function onCloseRequested() { root.close() }
    }

    T.Overlay.modal: Rectangle {
        color: "#8A000000"
    }

    background: Rectangle {
        color: "white"
        radius: 8
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 44

            SvgIcon {
                objectName: "previewClose"
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                anchors.rightMargin: 12
                width: 24
                height: 24
                source: Assets.url("assets/images/cancel.svg")
                color: "#424242"

                MouseArea {
                    objectName: "previewCloseArea"
                    anchors.fill: parent
                    anchors.margins: -6
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.dialog.closePressed()
                }
            }
        }

        Image {
            objectName: "previewPicture"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: sourceSize.height > 0 ? Math.min(sourceSize.height, root.width * sourceSize.height / Math.max(1, sourceSize.width)) : 200
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            source: root.dialog ? root.dialog.imageSource : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 60

            Image {
                objectName: "previewSend"
                anchors.centerIn: parent
                height: 40
                width: 40
                source: Assets.url("assets/images/icons/send.png")
                sourceSize.height: 80
                fillMode: Image.PreserveAspectFit

                MouseArea {
                    objectName: "previewSendArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.dialog.sendPressed()
                }
            }
        }
    }
}
