import QtQuick

// A content tab of the profile: a pill that is white with dark text when selected.
Rectangle {
    id: root

    required property string label
    required property bool selected
    signal tapped()

    radius: height / 2
    color: root.selected ? "white" : "transparent"
    Behavior on color { ColorAnimation { duration: 180 } }

    Text {
        anchors.centerIn: parent
        text: root.label
        textFormat: Text.PlainText
        font.bold: true
        font.pixelSize: 14
        color: root.selected ? "#111827" : "white"
        Behavior on color { ColorAnimation { duration: 180 } }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
