pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic

// An HSV picker without transparency: a saturation/value area over a hue slider, with the
// picked colour's RGB, HSV and HSL numbers.
Item {
    id: root
    property color color: "red"
    // Set by the user's own moves only.
    signal picked(color color)

    property real hue: Math.max(0, root.color.hsvHue)
    property real sat: root.color.hsvSaturation
    property real val: root.color.hsvValue
    implicitWidth: 320
    implicitHeight: 300

    function pick(h, s, v) {
        root.hue = h; root.sat = s; root.val = v
        root.color = Qt.hsva(h, s, v, 1)
        root.picked(root.color)
    }

    Rectangle {
        id: area
        objectName: "pickerArea"
        width: parent.width
        height: parent.height * 0.8 - 60
        color: Qt.hsva(root.hue, 1, 1, 1)
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "white" }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: "black" }
            }
        }
        Rectangle {
            width: 14; height: 14; radius: 7
            border.color: "white"; border.width: 2; color: "transparent"
            x: root.sat * area.width - 7
            y: (1 - root.val) * area.height - 7
        }
        MouseArea {
            anchors.fill: parent
            function at(mouse) {
                root.pick(root.hue, Math.min(1, Math.max(0, mouse.x / width)), 1 - Math.min(1, Math.max(0, mouse.y / height)))
            }
            onPressed: (mouse) => at(mouse)
            onPositionChanged: (mouse) => at(mouse)
        }
    }
    Rectangle {
        id: hueBar
        objectName: "pickerHue"
        anchors.top: area.bottom
        anchors.topMargin: 10
        width: parent.width
        height: 20
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: "#ff0000" }
            GradientStop { position: 0.17; color: "#ffff00" }
            GradientStop { position: 0.33; color: "#00ff00" }
            GradientStop { position: 0.5; color: "#00ffff" }
            GradientStop { position: 0.67; color: "#0000ff" }
            GradientStop { position: 0.83; color: "#ff00ff" }
            GradientStop { position: 1.0; color: "#ff0000" }
        }
        Rectangle {
            x: root.hue * hueBar.width - 3
            width: 6; height: parent.height
            border.color: "black"; color: "white"
        }
        MouseArea {
            anchors.fill: parent
            function at(mouse) { root.pick(Math.min(0.999, Math.max(0, mouse.x / width)), root.sat, root.val) }
            onPressed: (mouse) => at(mouse)
            onPositionChanged: (mouse) => at(mouse)
        }
    }
    Column {
        anchors.top: hueBar.bottom
        anchors.topMargin: 8
        spacing: 2
        Text {
            objectName: "pickerRgb"
            text: "RGB " + Math.round(root.color.r * 255) + ", " + Math.round(root.color.g * 255) + ", " + Math.round(root.color.b * 255)
            textFormat: Text.PlainText
            font.pixelSize: 12
        }
        Text {
            text: "HSV " + Math.round(root.hue * 360) + "°, " + Math.round(root.sat * 100) + "%, " + Math.round(root.val * 100) + "%"
            textFormat: Text.PlainText
            font.pixelSize: 12
        }
        Text {
            text: "HSL " + Math.round(Math.max(0, root.color.hslHue) * 360) + "°, " + Math.round(root.color.hslSaturation * 100) + "%, " + Math.round(root.color.hslLightness * 100) + "%"
            textFormat: Text.PlainText
            font.pixelSize: 12
        }
    }
}
