import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.Setting

// Hue and saturation palette with a brightness slider and the RGB, HSV and HSL readouts; only
// "موافق" makes the pending colour the text colour.
Popup {
    id: dialog

    required property SettingPageModel model

    objectName: "textColorPicker"
    modal: true
    padding: 20
    width: 360
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0

    background: Rectangle { color: "white"; radius: 14 }

    ColumnLayout {
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 12

        Item {
            id: palette
            Layout.fillWidth: true
            Layout.preferredHeight: 170
            // Hue runs left to right whatever the page's direction.
            LayoutMirroring.enabled: false

            Rectangle {
                anchors.fill: parent
                radius: 6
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
                radius: 6
                gradient: Gradient {
                    GradientStop { position: 0.0; color: "#00FFFFFF" }
                    GradientStop { position: 1.0; color: "#FFFFFFFF" }
                }
            }
            Rectangle {
                width: 14
                height: 14
                radius: 7
                border.width: 2
                border.color: "white"
                color: dialog.model.pickerColor
                x: dialog.model.pickerHue * palette.width - 7
                y: (1 - dialog.model.pickerSaturation) * palette.height - 7
            }
            MouseArea {
                anchors.fill: parent
                function pick(mx: real, my: real) {
                    dialog.model.setPickerHsv(mx / palette.width, 1 - my / palette.height, dialog.model.pickerValue)
                }
                onPressed: (mouse) => pick(mouse.x, mouse.y)
                onPositionChanged: (mouse) => pick(mouse.x, mouse.y)
            }
        }
        Slider {
            id: brightness
            Layout.fillWidth: true
            from: 0
            to: 1
            value: dialog.model.pickerValue
            onMoved: dialog.model.setPickerHsv(dialog.model.pickerHue, dialog.model.pickerSaturation, brightness.value)
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                radius: 8
                color: dialog.model.pickerColor
                border.width: 1
                border.color: "#33000000"
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text { objectName: "pickerRgb"; text: dialog.model.pickerRgbText; textFormat: Text.PlainText; font.pixelSize: 12; LayoutMirroring.enabled: false }
                Text { text: dialog.model.pickerHsvText; textFormat: Text.PlainText; font.pixelSize: 12 }
                Text { text: dialog.model.pickerHslText; textFormat: Text.PlainText; font.pixelSize: 12 }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            PageButton {
                objectName: "pickerCancel"
                Layout.fillWidth: true
                text: "الغاء"
                fill: "#9e9e9e"
                onClicked: dialog.close()
            }
            PageButton {
                objectName: "pickerAccept"
                Layout.fillWidth: true
                text: "موافق"
                fill: dialog.model.mainColor
                ink: dialog.model.accentInk
                onClicked: {
                    dialog.model.acceptPicker()
                    dialog.close()
                }
            }
        }
    }
}
