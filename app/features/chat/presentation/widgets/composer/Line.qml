import QtQuick

// The thin vertical divider: 30 high, 0.4 wide, black at 50 %, 4 of padding on each side.
Item {
    objectName: "line"
    implicitWidth: 8.4
    implicitHeight: 30

    Rectangle {
        x: 4
        width: 0.4
        height: parent.height
        color: Qt.rgba(0, 0, 0, 0.5)
    }
}
