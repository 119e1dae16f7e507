import QtQuick
import Morvex.Widgets
import Morvex.RoomMessages

// A one-line, auto-sized name; members of the framed roles get an outline in their role colour.
Item {
    id: roleName

    required property var user
    required property string text
    property color color: "black"
    property real maximumSize: 16
    property real minimumSize: 5

    readonly property color frameColor: frames.frameColorFor(roleName.user)
    readonly property bool framed: roleName.frameColor.a > 0

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    RoomHeaderInfo { id: frames }

    Text {
        id: label
        objectName: "roleNameText"
        anchors.fill: parent
        text: roleName.text
        color: Qt.rgba(roleName.color.r, roleName.color.g, roleName.color.b, roleName.framed ? 1 : roleName.color.a)
        font.family: roleName.framed ? Fonts.tahoma : ""
        font.bold: roleName.framed
        font.pixelSize: roleName.maximumSize
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: roleName.minimumSize
        maximumLineCount: 1
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
        style: roleName.framed ? Text.Outline : Text.Normal
        styleColor: roleName.frameColor
    }
}
