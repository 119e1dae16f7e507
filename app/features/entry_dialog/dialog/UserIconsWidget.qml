import QtQuick
import Morvex.EntryDialog

// The entry icon button of the name row: the current icon; a tap opens the picker.
Item {
    id: root

    required property EnterIconListModel icons

    objectName: "userIconsWidget"
    width: 40 + 5 + 8
    height: 40

    Image {
        objectName: "userIconImage"
        x: 5
        y: 4
        width: 32
        height: 32
        source: root.icons.currentPath.length > 0 ? root.icons.currentPath : "images/person.svg"
        sourceSize.width: 64
                sourceSize.height: 64
        fillMode: Image.PreserveAspectFit
        asynchronous: true
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: picker.open()
    }

    UserIcons {
        id: picker
        icons: root.icons
    }
}
