import QtQuick
import Morvex.Widgets

// The marks under a user's name: device with flag and star, status with the muted mark, chat
// rights, microphone, camera.
Row {
    id: root
    property url deviceIcon
    property bool flagShown: false
    property string flagUrl: ""
    property url starIcon
    property url statusIcon
    property url mutedIcon
    property url typingIcon
    property url privateIcon
    property url micIcon
    property url cameraIcon

    spacing: 4
    height: 22

    Item {
        objectName: "deviceSlot"
        width: 34
        height: 22
        MarkIcon { source: root.deviceIcon; anchors.verticalCenter: parent.verticalCenter }
        Rectangle {
            objectName: "flagMark"
            visible: root.flagShown
            x: 10; y: 0
            width: 15; height: 15; radius: 7.5
            color: "#e0e0e0"
            clip: true
            CustomImage { anchors.fill: parent; address: root.flagUrl }
        }
        MarkIcon { source: root.starIcon; x: 20; y: 6; width: 14; height: 14 }
    }
    Item {
        width: 22
        height: 22
        MarkIcon { objectName: "statusMark"; source: root.statusIcon; anchors.centerIn: parent }
        MarkIcon { source: root.mutedIcon; anchors.right: parent.right; anchors.bottom: parent.bottom; width: 12; height: 12 }
    }
    MarkIcon { source: root.typingIcon; anchors.verticalCenter: parent.verticalCenter }
    MarkIcon { source: root.privateIcon; anchors.verticalCenter: parent.verticalCenter }
    MarkIcon { objectName: "micMark"; source: root.micIcon; anchors.verticalCenter: parent.verticalCenter }
    MarkIcon { objectName: "cameraMark"; source: root.cameraIcon; anchors.verticalCenter: parent.verticalCenter }
}
