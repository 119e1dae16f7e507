pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Morvex.Moments

// The public moments of all rooms, as a page of its own (the rooms' side panel shows it).
Rectangle {
    id: root
    objectName: "globalMomentsScreen"
    property string roomId: ""
    property string token: ""
    property string memberId: ""
    property string userId: ""
    property color color1: "#1E88E5"
    property color color2: "#90CAF9"
    property color fontColor: "#000000"
    // With a back action of its holder the page shows its own back arrow, which sends back().
    property bool hasBack: false
    signal back()
    readonly property alias feed: feedView

    color: "#F1F5F9"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 52
            color: "white"
            ToolButton {
                objectName: "globalMomentsBack"
                visible: root.hasBack
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                icon.source: "icons/arrow_back.svg"
                icon.color: "transparent"
                onClicked: root.back()
            }
            Label { anchors.centerIn: parent; text: "اللحظات"; font.bold: true; font.pixelSize: 18; color: "#0F172A" }
        }
        Flickable {
            id: scroller
            objectName: "globalMomentsScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: feedView.implicitHeight + 24
            clip: true
            ScrollBar.vertical: ScrollBar {}
            ProfileMomentsSection {
                id: feedView
                x: 12
                y: 12
                width: scroller.width - 24
                viewport: scroller
                memberId: root.memberId
                roomId: root.roomId
                token: root.token
                userId: root.userId
                isMe: false
                isGlobal: true
                color1: root.color1
                color2: root.color2
                fontColor: root.fontColor
            }
        }
    }
}
