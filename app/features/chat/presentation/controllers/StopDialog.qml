pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.ChatControllers
import Morvex.Localization
import Morvex.Widgets

// The stop dialog of a member: the member's picture and name, one box per capability (ticked:
// stopped), "Send" at half strength until a box changed, and "decline". The meeting's form is wider
// and square, its boxes in two columns and its actions on a grey strip in the room's chrome colours.
Popup {
    id: root

    required property StopDialogController dialog

    objectName: "stopDialog"
    modal: true
    readonly property bool chrome: root.dialog ? root.dialog.chromeForm : false

    padding: 20
    bottomPadding: root.chrome ? 0 : 20
    width: root.chrome ? 500 : 380
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0

    onClosed: root.dialog?.dismissed()

    Connections {
        target: root.dialog
        function onCloseRequested() { root.close() }
    }

    background: Rectangle {
        color: "white"
        radius: root.chrome ? 0 : 8
        border.width: 1
        border.color: "#26000000"
    }

    ColumnLayout {
        anchors.fill: parent
        // The room dialogs read right to left.
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            spacing: 10

            Image {
                objectName: "stopDialogPicture"
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                source: root.dialog ? root.dialog.picture : ""
                sourceSize.height: 56
                fillMode: Image.PreserveAspectFit
                visible: status === Image.Ready
            }
            Text {
                objectName: "stopDialogTitle"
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
        }

        GridLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: !root.chrome
            // Public messages and speaking in the first column, private messages and camera in the second.
            flow: GridLayout.TopToBottom
            rows: root.chrome ? 2 : 4
            columnSpacing: 20
            rowSpacing: 8

        Repeater {
            model: root.dialog ? root.dialog.labels : []
            delegate: CheckBox {
                id: box
                required property int index
                required property string modelData

                objectName: "stopBox" + index
                Layout.fillWidth: true
                // The controller decides; a click only asks.
                checkable: false
                checked: root.dialog ? root.dialog.stopped[index] : false
                opacity: root.dialog && root.dialog.looksEnabled[index] ? 1 : 0.4
                text: modelData
                contentItem: Text { text: box.text; textFormat: Text.PlainText; font: box.font; color: box.palette.windowText; leftPadding: box.mirrored ? 0 : box.indicator.width + box.spacing; rightPadding: box.mirrored ? box.indicator.width + box.spacing : 0; verticalAlignment: Text.AlignVCenter }
                font.family: Fonts.roboto
                font.pixelSize: 15
                onClicked: root.dialog.toggle(index, !box.checked)
            }
        }
        }

        Rectangle {
            objectName: "stopDialogActions"
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.leftMargin: root.chrome ? -20 : 0
            Layout.rightMargin: root.chrome ? -20 : 0
            implicitHeight: actions.implicitHeight + (root.chrome ? 20 : 0)
            color: root.chrome ? "#EEEEEE" : "transparent"

            Rectangle {
                visible: root.chrome
                width: parent.width
                height: 1
                color: "#BDBDBD"
            }

            RowLayout {
                id: actions
                anchors.fill: parent
                anchors.leftMargin: root.chrome ? 20 : 0
                anchors.rightMargin: root.chrome ? 20 : 0
                spacing: root.chrome ? 25 : 8

                Item { Layout.fillWidth: root.chrome }
                RoomDialogButton {
                    objectName: "stopDialogSend"
                    label: Loc.tr("Send", Loc.revision)
                    fillColor: root.chrome ? root.dialog.chromeBackground : "#1E88E5"
                    labelColor: root.chrome ? root.dialog.chromeFont : "white"
                    opacity: root.dialog && root.dialog.changed ? 1 : 0.5
                    onClicked: root.dialog.send()
                }
                RoomDialogButton {
                    objectName: "stopDialogDecline"
                    label: Loc.tr("decline", Loc.revision)
                    fillColor: root.chrome ? root.dialog.chromeBackground : "transparent"
                    labelColor: root.chrome ? root.dialog.chromeFont : "#1E88E5"
                    onClicked: root.dialog.decline()
                }
                Item { Layout.fillWidth: true }
            }
        }
    }
}
