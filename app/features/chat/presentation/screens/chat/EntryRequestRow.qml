pragma ComponentBehavior: Bound
// One waiting user of the entry-request list, with the reject and accept controls.
import QtQuick
import Morvex.Widgets
import Morvex.Room

Item {
    id: row
    required property EntryRequestModel requests
    property color fontColor: "black"
    required property string userId
    required property string name
    required property bool bold
    required property string img
    required property string location
    objectName: "request_" + row.userId
    height: 50

    Row {
        anchors.fill: parent
        anchors.margins: 5
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 0
        Item { width: 20; height: 1 }
        Image {
            id: rejectIcon
            objectName: "reject_" + row.userId
            width: 35
            height: 35
            anchors.verticalCenter: parent.verticalCenter
            source: Assets.url("assets/images/icons/false.png")
            Text {
                anchors.centerIn: parent
                visible: rejectIcon.status !== Image.Ready
                text: "✕"
                font.pixelSize: 24
                font.bold: true
                color: "#c62828"
            }
            TapHandler { onTapped: row.requests.reject(row.userId) }
        }
        Item { width: 30; height: 1 }
        Image {
            id: acceptIcon
            objectName: "accept_" + row.userId
            width: 35
            height: 35
            anchors.verticalCenter: parent.verticalCenter
            source: Assets.url("assets/images/icons/true.png")
            Text {
                anchors.centerIn: parent
                visible: acceptIcon.status !== Image.Ready
                text: "✓"
                font.pixelSize: 24
                font.bold: true
                color: "#2e7d32"
            }
            TapHandler { onTapped: row.requests.accept(row.userId) }
        }
        Item { width: 20; height: 1 }
        Column {
            width: row.width - 160
            anchors.verticalCenter: parent.verticalCenter
            Row {
                anchors.right: parent.right
                spacing: 4
                Text {
                    text: row.name
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    font.bold: row.bold
                    color: row.fontColor
                    elide: Text.ElideRight
                }
                CustomImage {
                    width: 29
                    height: 29
                    address: row.img
                }
            }
            Text {
                anchors.right: parent.right
                text: row.location
                textFormat: Text.PlainText
                font.pixelSize: 15
                color: row.fontColor
            }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 0.7
        color: Qt.rgba(0, 0, 0, 51 / 255)
    }
}
