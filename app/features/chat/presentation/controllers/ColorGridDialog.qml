pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.ChatControllers
import Morvex.Widgets

// The preset message colours, six to a row, and "المزيد من الالوان" for the free picker.
Popup {
    id: root

    required property ColorGridController dialog

    objectName: "colorGridDialog"
    modal: true
    padding: 20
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

        GridLayout {
            objectName: "colorGrid"
            columns: 6
            rowSpacing: 10
            columnSpacing: 10

            Repeater {
                model: root.dialog ? root.dialog.colors : []
                delegate: Rectangle {
                    id: swatch
                    required property int index
                    required property color modelData

                    objectName: "colorSwatch" + index
                    Layout.preferredWidth: 35
                    Layout.preferredHeight: 35
                    radius: 4
                    color: swatch.modelData
                    border.width: 1
                    border.color: "#30000000"

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.dialog.pick(swatch.index)
                    }
                }
            }
        }

        Rectangle {
            objectName: "moreColorsRow"
            Layout.fillWidth: true
            implicitHeight: 44
            radius: 6
            color: moreArea.containsMouse ? "#F0F0F0" : "transparent"

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                spacing: 10

                Image {
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                    source: Assets.url("assets/images/icons/roomColor.jpeg")
                    sourceSize.height: 64
                    fillMode: Image.PreserveAspectFit
                }
                Text {
                    Layout.fillWidth: true
                    text: "المزيد من الالوان"
                    color: "#1F1F1F"
                    font.family: Fonts.roboto
                    font.pixelSize: 15
                    horizontalAlignment: Text.AlignLeft
                }
            }

            MouseArea {
                id: moreArea
                objectName: "moreColorsArea"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.dialog.more()
            }
        }
    }
}
