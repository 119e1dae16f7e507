import QtQuick

// A 50 by 50 rounded square of a colour with its caption under it.
Column {
    id: swatch

    property color swatchColor: "black"
    property string caption: ""
    signal tapped()

    width: 100
    spacing: 4

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 50
        height: 50
        radius: 8
        color: swatch.swatchColor
        border.color: "#bdbdbd"
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: swatch.tapped()
        }
    }
    Text {
        width: swatch.width
        text: swatch.caption
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: "#333333"
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
}
