import QtQuick
import QtQuick.Controls.Basic

// A check box and its label side by side. A locked box shows its value and only reports taps.
Item {
    id: tile

    property string label: ""
    property bool checked: false
    property bool locked: false
    property color checkColor: "black"
    signal toggled(bool checked)
    signal lockedTapped()

    width: 170
    height: 36

    CheckBox {
        id: box
        objectName: tile.objectName + "Box"
        anchors.verticalCenter: parent.verticalCenter
        checked: tile.checked
        enabled: !tile.locked
        onToggled: tile.toggled(checked)
    }
    Text {
        anchors.left: box.right
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: tile.label
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: tile.locked ? "#888888" : "#222222"
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
    }
    MouseArea {
        anchors.fill: parent
        visible: tile.locked
        onClicked: tile.lockedTapped()
    }
}
