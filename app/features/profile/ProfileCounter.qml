import QtQuick

// One counter of the profile: its value in bold over its label, on a half-transparent pill.
Rectangle {
    id: root

    required property string value
    required property string label
    required property color tint
    property string badge: ""   // a glyph in the corner

    radius: 10
    color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.5)
    height: 56

    Column {
        anchors.centerIn: parent
        width: parent.width - 8
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.value
            textFormat: Text.PlainText
            color: "white"
            font.bold: true
            font.pixelSize: 16
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.label
            textFormat: Text.PlainText
            color: "white"
            font.bold: true
            font.pixelSize: 14
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
        }
    }

    Text {
        visible: root.badge !== ""
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 2
        text: root.badge
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 14
    }
}
