import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.ChatControllers
import Morvex.Localization
import Morvex.Widgets

// A popup message: the message sign and the title, then a scrollable body with the text (when
// there is any) and the picture, and one "agree" button. 700 wide in a wide window, else as
// wide as the window.
Popup {
    id: root

    required property MessageShapeDialogController dialog

    readonly property int pictureWidth: root.dialog ? root.dialog.pictureMaxWidth(root.width) : 0

    objectName: "messageShapeDialog"
    modal: true
    padding: 0
    width: root.dialog ? root.dialog.dialogWidth(parent ? parent.width : 0) : 700
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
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
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 10

            Image {
                Layout.preferredWidth: 58
                Layout.preferredHeight: 58
                source: Assets.url("assets/images/icons/messageIcon7.png")
                sourceSize.height: 116
                fillMode: Image.PreserveAspectFit
            }
            Text {
                objectName: "messageShapeTitle"
                Layout.fillWidth: true
                text: root.dialog ? root.dialog.title : ""
                textFormat: Text.PlainText
                color: "black"
                font.family: Fonts.roboto
                font.pixelSize: 17
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            // Balances the sign so that the title stays centred.
            Item {
                Layout.preferredWidth: 58
            }
        }

        Flickable {
            id: body
            objectName: "messageShapeBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: bodyColumn.implicitHeight
            clip: true
            contentWidth: width
            contentHeight: bodyColumn.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: bodyColumn
                width: body.width
                spacing: 0

                Text {
                    objectName: "messageShapeText"
                    width: parent.width - 36
                    x: 18
                    visible: root.dialog ? root.dialog.hasText : false
                    text: "\u200F" + (root.dialog ? root.dialog.displayMessage : "")
                    textFormat: Text.PlainText
                    color: "black"
                    font.family: Fonts.roboto
                    font.pixelSize: 15
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }

                Item {
                    objectName: "messageShapePictureGap"
                    width: 1
                    height: root.dialog && root.dialog.hasText && picture.hasPicture ? 18 : 0
                }

                BroadcastImage {
                    id: picture
                    objectName: "messageShapePicture"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: implicitWidth
                    height: implicitHeight
                    source: root.dialog ? root.dialog.imageSource : ""
                    maxWidth: root.pictureWidth
                    maxHeight: 420
                    cornerRadius: 8
                }
            }
        }

        RoomDialogButton {
            objectName: "messageShapeAgree"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 14
            Layout.bottomMargin: 14
            label: Loc.tr("agree", Loc.revision)
            fillColor: root.dialog ? root.dialog.buttonColor : "#1E88E5"
            labelColor: root.dialog ? root.dialog.buttonTextColor : "white"
            onClicked: root.close()
        }
    }
}
