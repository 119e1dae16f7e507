pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Morvex.RoomCamera

// The choice among the connected cameras: dark, right to left, closed by a tap outside.
Popup {
    id: root
    objectName: "cameraSelectionDialog"

    required property CameraSelection selection

    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 20
    width: 340 + 2 * padding
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.max(8, Math.round((parent.height - height) / 2)) : 0

    onClosed: selection?.dismissed()

    Connections {
        target: root.selection
        function onCloseRequested() { root.close() }
    }

    background: Rectangle {
        color: "#1E1E2A"
        radius: 16
    }

    Column {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        width: 340
        spacing: 12

        Row {
            spacing: 8
            Image {
                width: 26
                height: 26
                source: "icons/video_camera.svg"
                sourceSize.width: 26
                sourceSize.height: 26
            }
            Text {
                objectName: "cameraSelectionTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: "اختر الكاميرا"
                color: "white"
                font.bold: true
                font.pixelSize: 18
            }
        }
        Rectangle {
            width: parent.width
            height: 1
            color: "#33FFFFFF"
        }
        Text {
            objectName: "cameraSelectionCount"
            width: parent.width
            text: root.selection?.countText ?? ""
            textFormat: Text.PlainText
            color: "#BDBDBD"
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Column {
            width: parent.width
            spacing: 8
            Repeater {
                model: root.selection?.cameras ?? []
                delegate: Rectangle {
                    id: tile
                    required property var modelData
                    required property int index
                    objectName: "cameraRow" + index
                    width: 340
                    height: 60
                    radius: 12
                    color: "#2A2A3A"
                    border.width: 1
                    border.color: "#664FC3F7"
                    Row {
                        anchors.fill: parent
                        anchors.margins: 10
                        spacing: 10
                        Rectangle {
                            width: 40
                            height: 40
                            radius: 8
                            color: "#334FC3F7"
                            Image {
                                anchors.centerIn: parent
                                width: 24
                                height: 24
                                source: tile.modelData.front ? "icons/front_camera.svg" : "icons/video_camera.svg"
                                sourceSize.width: 24
                                sourceSize.height: 24
                            }
                        }
                        Text {
                            objectName: "cameraLabel"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 340 - 20 - 40 - 24 - 20
                            text: tile.modelData.label
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 14
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "‹"
                            color: "#4FC3F7"
                            font.pixelSize: 22
                        }
                    }
                    TapHandler { onTapped: root.selection.choose(tile.index) }
                }
            }
        }
        Text {
            objectName: "cameraSelectionCancel"
            text: "إلغاء"
            color: "#9E9E9E"
            font.pixelSize: 15
            TapHandler { onTapped: root.close() }
        }
    }
}
