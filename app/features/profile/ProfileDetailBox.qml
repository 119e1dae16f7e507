import QtQuick

// One detail of the member (job, birthplace, ...): a glyph beside the text on a dark box.
Rectangle {
    id: root

    required property string text
    required property string glyph

    radius: 8
    color: "#66000000"
    height: 46

    Row {
        anchors.fill: parent
        anchors.margins: 6
        spacing: 6
        Text {
            id: icon
            anchors.verticalCenter: parent.verticalCenter
            text: root.glyph
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 20
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - icon.width - 6
            text: root.text
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 15
            fontSizeMode: Text.Fit
            minimumPixelSize: 12
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
