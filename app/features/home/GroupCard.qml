import QtQuick
import Morvex.Home
import Morvex.Widgets

// One group of rooms in the groups column: icon, name, user total and room count. The whole card
// is one tap target; the selected card looks like the others.
Item {
    id: card

    objectName: "groupCard"

    required property int index
    required property string groupId
    required property string name
    required property color fontColor
    required property color backgroundColor
    required property string iconSource
    required property int userTotal
    required property int roomCount

    property color frameColor: "white"

    signal tapped(int index)

    implicitHeight: 64

    Rectangle {
        anchors.fill: parent
        color: card.backgroundColor
        border.width: 1.5
        border.color: card.frameColor
    }

    CountriesImage {
        id: icon
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        source: card.iconSource
        surroundColor: card.backgroundColor
    }

    Column {
        anchors.left: icon.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Text {
            objectName: "groupName"
            width: parent.width
            height: 20
            text: card.name
            textFormat: Text.PlainText
            color: card.fontColor
            font.pixelSize: 14
            font.bold: true
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 12
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
        }

        Row {
            spacing: 5

            SvgIcon {
                width: 15
                height: 15
                anchors.verticalCenter: parent.verticalCenter
                source: Assets.url("assets/images/icons/group-white.svg")
                color: card.fontColor
            }
            Text {
                objectName: "groupUsers"
                anchors.verticalCenter: parent.verticalCenter
                text: card.userTotal + " مستخدم"
                textFormat: Text.PlainText
                color: card.fontColor
                font.pixelSize: 12
            }
            Item {
                width: 8
                height: 1
            }
            SvgIcon {
                width: 14
                height: 14
                anchors.verticalCenter: parent.verticalCenter
                source: Assets.url("assets/images/icons/chat-white.svg")
                color: card.fontColor
            }
            Text {
                objectName: "groupRooms"
                anchors.verticalCenter: parent.verticalCenter
                text: card.roomCount + " الغرفة"
                textFormat: Text.PlainText
                color: card.fontColor
                font.pixelSize: 12
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.tapped(card.index)
    }
}
