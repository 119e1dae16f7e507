import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.RoomMusic
import Morvex.Widgets

// How the picked song plays: repeated, or the whole folder in turn. A tap outside closes it
// without a choice. Its texts are Arabic in both languages, so it always reads right to left.
Popup {
    id: root

    required property PlaybackModeChooser dialog

    objectName: "musicModeChooser"
    modal: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 16
    width: 320
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0

    onClosed: root.dialog?.dismissed()

    Connections {
        target: root.dialog
        function onCloseRequested() { root.close() }
    }

    background: Rectangle {
        color: "white"
        radius: 12
        border.width: 1
        border.color: "#26000000"
    }

    ColumnLayout {
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 8

        Text {
            objectName: "musicModeTitle"
            Layout.fillWidth: true
            Layout.bottomMargin: 4
            text: root.dialog ? root.dialog.title : ""
            textFormat: Text.PlainText
            font.family: Fonts.roboto
            font.pixelSize: 18
            font.bold: true
            color: "#222222"
            horizontalAlignment: Text.AlignLeft
        }

        // qmllint disable unqualified
        Repeater {
            model: [
                { name: "musicModeRepeatOne", icon: "icons/repeat_one.svg" },
                { name: "musicModePlayAll", icon: "icons/play_queue.svg" }
            ]
            delegate: Rectangle {
                id: option
                required property var modelData
                required property int index
                objectName: modelData.name
                Layout.fillWidth: true
                implicitHeight: 48
                radius: 8
                color: tap.pressed ? "#14000000" : "transparent"

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    spacing: 12

                    Image {
                        Layout.preferredWidth: 24
                        Layout.preferredHeight: 24
                        sourceSize.width: 24
                        sourceSize.height: 24
                        source: option.modelData.icon
                    }
                    Text {
                        Layout.fillWidth: true
                        text: root.dialog ? (option.index === 0 ? root.dialog.repeatOneLabel : root.dialog.playAllLabel) : ""
                        textFormat: Text.PlainText
                        font.family: Fonts.roboto
                        font.pixelSize: 16
                        color: "#222222"
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        horizontalAlignment: Text.AlignLeft
                    }
                }

                MouseArea {
                    id: tap
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: option.index === 0 ? root.dialog.chooseRepeatOne() : root.dialog.choosePlayAll()
                }
            }
        }
        // qmllint enable unqualified
    }
}
