import QtQuick
import QtQuick.Controls.Basic
import Morvex.Localization
import Morvex.RoomComposer

// The reconnect overlay over the whole room window. Its button leaves the room for good.
// Properties:
//   buttonColor (color)   the room's first background colour.
Rectangle {
    id: root
    objectName: "disConnectLoading"

    property color buttonColor: "#2e4a62"

    color: Qt.rgba(0, 0, 0, 0.6)

    SmallRoomActions { id: actions }

    // Nothing behind the overlay takes a press.
    MouseArea { anchors.fill: parent }

    Column {
        anchors.centerIn: parent
        spacing: 16

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
            source: "icons/loader.svg"
            sourceSize.width: 128
            RotationAnimation on rotation { from: 0; to: 360; duration: 900; loops: Animation.Infinite }
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "جاري اعادة الاتصال"
            color: "white"
            font.pixelSize: 18
        }
        Button {
            objectName: "disConnectDismiss"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160
            height: 42
            background: Rectangle { radius: 6; color: Qt.rgba(root.buttonColor.r, root.buttonColor.g, root.buttonColor.b, 1) }
            contentItem: Label {
                text: Loc.tr("Dism", Loc.revision)
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: actions.leaveDisconnectedRoom()
        }
    }
}
