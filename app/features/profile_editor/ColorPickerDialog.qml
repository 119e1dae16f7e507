import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// The colour dialog: a saturation-and-value area over a hue slider, no opacity. "موافق" hands the
// last colour picked (or the starting colour) to accepted(); "الغاء" changes nothing.
Popup {
    id: dialog

    property string title: ""
    property int index: 0
    property color startColor: "black"
    property color mainColor: "black"
    property color textColor: "white"
    property real hue: 0
    property real saturation: 0
    property real value: 0
    property bool picked: false
    readonly property color pickedColor: Qt.hsva(hue, saturation, value, 1)
    signal accepted(int index, color chosen)

    // Opens on a colour: the picker starts there.
    function openWith(index: int, title: string, start: color) {
        dialog.index = index
        dialog.title = title
        dialog.startColor = start
        dialog.hue = Math.max(0, start.hsvHue)
        dialog.saturation = start.hsvSaturation
        dialog.value = start.hsvValue
        dialog.picked = false
        dialog.open()
    }
    function accept() {
        dialog.accepted(dialog.index, dialog.picked ? dialog.pickedColor : dialog.startColor)
        dialog.close()
    }

    objectName: "colorPickerDialog"
    parent: T.Overlay.overlay
    modal: true
    width: 340
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(0, (parent.height - height) / 2) : 0
    padding: 20
    background: Rectangle { color: "white"; radius: 10 }

    Column {
        width: 300
        spacing: 12

        Text {
            width: parent.width
            text: dialog.title
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
        }
        Rectangle {
            id: area
            objectName: "colorPickerArea"
            width: 300
            height: 240
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "white" }
                GradientStop { position: 1; color: Qt.hsva(dialog.hue, 1, 1, 1) }
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: "black" }
                }
            }
            Rectangle {
                x: dialog.saturation * area.width - 7
                y: (1 - dialog.value) * area.height - 7
                width: 14
                height: 14
                radius: 7
                color: "transparent"
                border.color: "white"
                border.width: 2
            }
            MouseArea {
                anchors.fill: parent
                function pick(px: real, py: real) {
                    dialog.saturation = Math.min(1, Math.max(0, px / area.width))
                    dialog.value = Math.min(1, Math.max(0, 1 - py / area.height))
                    dialog.picked = true
                }
                onPressed: (mouse) => pick(mouse.x, mouse.y)
                onPositionChanged: (mouse) => pick(mouse.x, mouse.y)
            }
        }
        Slider {
            objectName: "colorPickerHue"
            width: 300
            from: 0
            to: 1
            value: dialog.hue
            LayoutMirroring.enabled: false
            background: Rectangle {
                y: 8
                width: 300
                height: 12
                radius: 6
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#ff0000" }
                    GradientStop { position: 0.17; color: "#ffff00" }
                    GradientStop { position: 0.33; color: "#00ff00" }
                    GradientStop { position: 0.5; color: "#00ffff" }
                    GradientStop { position: 0.67; color: "#0000ff" }
                    GradientStop { position: 0.83; color: "#ff00ff" }
                    GradientStop { position: 1; color: "#ff0000" }
                }
            }
            onMoved: {
                dialog.hue = Math.min(0.999, value)
                dialog.picked = true
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            EditorButton {
                objectName: "colorPickerCancel"
                label: "الغاء"
                color: "#9e9e9e"
                onClicked: dialog.close()
            }
            EditorButton {
                objectName: "colorPickerOk"
                label: "موافق"
                color: dialog.mainColor
                textColor: dialog.textColor
                onClicked: dialog.accept()
            }
        }
    }
}
