import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.ChatControllers
import Morvex.Localization
import Morvex.Widgets

// A supervisor's public alert: the alert sign, "رسالة عامة من " and the sender, the logo; the
// message; one "agree" button on a band of the room's two colours.
Popup {
    id: root

    required property MessageDialogController dialog

    objectName: "messageDialog"
    modal: true
    padding: 0
    width: Math.min(500, parent ? parent.width - 16 : 500)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0

    onClosed: root.dialog?.dismissed()

    Connections {
        target: root.dialog
        function onCloseRequested() { root.close() }
    }

    background: Rectangle {
        color: root.dialog ? root.dialog.background : "white"
        radius: 0
        border.width: 1
        border.color: "#26000000"
    }

    ColumnLayout {
        anchors.fill: parent
        // The room dialogs read right to left.
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 10

            Image {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                source: Assets.url("assets/images/icons/alertMessage22.png")
                sourceSize.height: 80
                fillMode: Image.PreserveAspectFit
            }
            Text {
                objectName: "messageDialogTitle"
                Layout.fillWidth: true
                text: root.dialog ? root.dialog.title : ""
                textFormat: Text.PlainText
                color: "black"
                font.family: Fonts.roboto
                font.pixelSize: 16
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Image {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                source: Assets.url("assets/images/launcher/main_logo.png")
                sourceSize.height: 80
                fillMode: Image.PreserveAspectFit
            }
        }

        Text {
            objectName: "messageDialogText"
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.bottomMargin: 18
            // A right-to-left mark keeps an Arabic paragraph right to left even when it starts with Latin.
            text: "\u200F" + (root.dialog ? root.dialog.displayMessage : "")
            textFormat: Text.PlainText
            color: "black"
            font.family: Fonts.roboto
            font.pixelSize: 15
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 58
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: root.dialog ? root.dialog.secondColor : "white" }
                GradientStop { position: 1.0; color: root.dialog ? root.dialog.background : "white" }
            }

            RoomDialogButton {
                objectName: "messageDialogAgree"
                anchors.centerIn: parent
                label: Loc.tr("agree", Loc.revision)
                fillColor: "#33000000"
                labelColor: root.dialog ? root.dialog.buttonTextColor : "white"
                onClicked: root.close()
            }
        }
    }
}
