import QtQuick

// A stand-in page for the shell tests: shows its route's properties.
Rectangle {
    property string pageName: "test"
    property bool viewOnly: true
    property color mainColor: "transparent"
    property color secondColor: "transparent"
    property string windowId: "unset"
    property string marker: ""

    objectName: "testPage_" + pageName
    color: "#E8EEF6"

    Text {
        anchors.centerIn: parent
        text: "Page " + parent.pageName + " " + parent.marker + " مرحبا"
        font.pixelSize: 20
        color: "#1F1F1F"
    }
}
