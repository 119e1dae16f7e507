import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.ChatControllers
import Morvex.Widgets

// The free colour picker: a hue and saturation palette, a brightness slider, the colour's RGB,
// HSV and HSL values, "الغاء" and "موافق".
Popup {
    id: root

    required property ColorPickerController dialog

    objectName: "colorPickerDialog"
    modal: true
    padding: 20
    width: 340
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
        spacing: 12

        Item {
            id: palette
            objectName: "colorPalette"
            Layout.fillWidth: true
            Layout.preferredHeight: 170
            // The palette keeps hue from left to right whatever the direction of the page.
            LayoutMirroring.enabled: false

            Rectangle {
                anchors.fill: parent
                radius: 4
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: "#FF0000" }
                    GradientStop { position: 0.1667; color: "#FFFF00" }
                    GradientStop { position: 0.3333; color: "#00FF00" }
                    GradientStop { position: 0.5; color: "#00FFFF" }
                    GradientStop { position: 0.6667; color: "#0000FF" }
                    GradientStop { position: 0.8333; color: "#FF00FF" }
                    GradientStop { position: 1.0; color: "#FF0000" }
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 4
                gradient: Gradient {
                    GradientStop { position: 0.0; color: "#00FFFFFF" }
                    GradientStop { position: 1.0; color: "#FFFFFFFF" }
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 4
                color: "black"
                opacity: root.dialog ? 1 - root.dialog.value : 0
            }
            Rectangle {
                objectName: "colorPaletteMarker"
                width: 14
                height: 14
                radius: 7
                x: (root.dialog ? root.dialog.hue : 0) * palette.width - width / 2
                y: (1 - (root.dialog ? root.dialog.saturation : 0)) * palette.height - height / 2
                color: "transparent"
                border.width: 2
                border.color: "white"
            }
            MouseArea {
                objectName: "colorPaletteArea"
                anchors.fill: parent
                function pickAt(px: real, py: real) {
                    root.dialog.setHueSaturation(px / palette.width, 1 - py / palette.height)
                }
                onPressed: (mouse) => pickAt(mouse.x, mouse.y)
                onPositionChanged: (mouse) => pickAt(mouse.x, mouse.y)
            }
        }

        Slider {
            id: valueSlider
            objectName: "colorValueSlider"
            Layout.fillWidth: true
            LayoutMirroring.enabled: false
            from: 0
            to: 1
            value: root.dialog ? root.dialog.value : 0
            onMoved: root.dialog.setValue(valueSlider.value)
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            // Values read left to right.
            LayoutMirroring.enabled: false

            Rectangle {
                objectName: "colorPreview"
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                radius: 24
                color: root.dialog ? root.dialog.color : "black"
                border.width: 1
                border.color: "#40000000"
            }
            Column {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "colorRgbText"
                    text: root.dialog ? root.dialog.rgbText : ""
                    textFormat: Text.PlainText
                    color: "#333333"
                    font.family: Fonts.roboto
                    font.pixelSize: 13
                }
                Text {
                    text: root.dialog ? root.dialog.hsvText : ""
                    textFormat: Text.PlainText
                    color: "#333333"
                    font.family: Fonts.roboto
                    font.pixelSize: 13
                }
                Text {
                    text: root.dialog ? root.dialog.hslText : ""
                    textFormat: Text.PlainText
                    color: "#333333"
                    font.family: Fonts.roboto
                    font.pixelSize: 13
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            RoomDialogButton {
                objectName: "colorPickerAccept"
                label: "موافق"
                onClicked: root.dialog.accept()
            }
            DialogTextButton {
                objectName: "colorPickerCancel"
                label: "الغاء"
                onClicked: root.dialog.cancel()
            }
            Item { Layout.fillWidth: true }
        }
    }
}
