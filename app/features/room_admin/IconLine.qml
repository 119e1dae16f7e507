pragma ComponentBehavior: Bound
import QtQuick
import Morvex.Widgets

// A text beside a small icon, as the administration rows show their facts.
Row {
    id: line
    property string icon
    property string text
    property color textColor: "black"
    property bool bold: false
    property int iconSize: 16
    property int minWidth: 0
    spacing: 4
    Image {
        width: line.iconSize
        height: line.iconSize
        sourceSize.width: line.iconSize
        sourceSize.height: line.iconSize
        source: Assets.url(line.icon)
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        text: line.text
        textFormat: Text.PlainText
        color: line.textColor
        font.bold: line.bold
        font.pixelSize: 13
        width: Math.max(implicitWidth, line.minWidth - line.iconSize - line.spacing)
        anchors.verticalCenter: parent.verticalCenter
    }
}
