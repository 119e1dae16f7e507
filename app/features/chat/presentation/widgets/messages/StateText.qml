import QtQuick
import QtQuick.Window
import Morvex.Widgets

// The flashing name of a flagged member: fades in and out about 1.4 times a second; with a frame
// colour it is outlined in that colour.
// Properties:
//   text (string)        the name (the caller adds its spaces).
//   textColor (color)    the fill colour.
//   frameColor (color)   the outline colour; transparent for none.
Item {
    id: root
    objectName: "stateText"

    property string text
    property color textColor: "black"
    property color frameColor: "transparent"
    property int horizontalAlignment: Text.AlignLeft
    readonly property bool framed: frameColor.a > 0

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    // Every member row holds one, shown only for a flagged member: a running animation keeps the
    // window drawing frames even while nothing it draws changes.
    SequentialAnimation on opacity {
        loops: Animation.Infinite
        running: root.visible && root.Window.window !== null && root.Window.window.visible
            && root.Window.visibility !== Window.Minimized && root.Window.visibility !== Window.Hidden
        NumberAnimation { from: 0; to: 1; duration: 350 }
        NumberAnimation { from: 1; to: 0; duration: 350 }
    }

    Text {
        id: label
        anchors.fill: parent
        text: root.text
        elide: Text.ElideRight
        horizontalAlignment: root.horizontalAlignment
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        font.family: Fonts.tahoma
        font.bold: true
        font.pixelSize: 16
        font.letterSpacing: 0
        color: root.framed ? Qt.rgba(root.textColor.r, root.textColor.g, root.textColor.b, 1) : root.textColor
        style: root.framed ? Text.Outline : Text.Normal
        styleColor: Qt.rgba(root.frameColor.r, root.frameColor.g, root.frameColor.b, 1)
    }
}
