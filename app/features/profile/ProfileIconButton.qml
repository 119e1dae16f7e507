import QtQuick

// A glyph that acts as a button of the profile's action bars.
Item {
    id: root

    property string glyph
    property color glyphColor: "white"
    property bool enabledAction: true
    signal tapped()

    width: 34
    height: 34
    opacity: root.enabledAction ? 1 : 0.4

    Text {
        anchors.centerIn: parent
        text: root.glyph
        textFormat: Text.PlainText
        color: root.glyphColor
        font.pixelSize: 22
    }
    MouseArea {
        anchors.fill: parent
        enabled: root.enabledAction
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
