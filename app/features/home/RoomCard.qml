import QtQuick
import Morvex.Home
import Morvex.Widgets

// One room of the lobby: its round picture with the special or gold badge and the lock mark, its
// name and description, its country, user count and favourite star, on the room's own colours.
// A tap opens the entry dialog; a tap on the star toggles the favourite.
Item {
    id: card

    objectName: "roomCard"

    required property int index
    required property string roomId
    required property string name
    required property string description
    required property string iconSource
    required property string badgeSource
    required property bool locked
    required property string countryName
    required property string countryIconSource
    required property int usersCount
    required property color fontColor
    required property color backgroundColor
    required property bool favourite
    required property bool meeting

    // The list the card belongs to: it opens the room and toggles the star.
    property RoomCardListModel cards
    property color dividerColor: "#dddddd"
    // Search results: the country name sits right in a narrower box, the description follows the
    // page's direction, and a press shows a splash.
    property bool searchForm: false

    implicitHeight: 96

    Rectangle {
        id: frame
        anchors.fill: parent
        color: card.backgroundColor
        radius: 4
        border.width: 2
        border.color: card.dividerColor
    }

    MouseArea {
        id: cardArea
        objectName: "roomCardArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.cards?.open(card.index)
    }

    // The press splash of the search form.
    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: 3
        color: card.fontColor
        opacity: card.searchForm && cardArea.pressed ? 0.12 : 0
        Behavior on opacity {
            NumberAnimation {
                duration: 120
            }
        }
    }

    Item {
        id: picture
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 74
        height: 80

        Item {
            id: disc
            x: (parent.width - width) / 2
            y: 2
            width: 65
            height: 65

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "#1e88e5"
            }
            Image {
                anchors.fill: parent
                visible: roomIcon.status !== Image.Ready
                source: Assets.url("assets/images/thumbnail.jpg")
                fillMode: Image.PreserveAspectCrop
            }
            Image {
                id: roomIcon
                objectName: "roomIcon"
                anchors.fill: parent
                source: card.iconSource
                fillMode: Image.PreserveAspectCrop
                sourceSize.width: 130
                sourceSize.height: 130
                asynchronous: true
                opacity: status === Image.Ready ? 1 : 0
                Behavior on opacity {
                    NumberAnimation {
                        duration: 300
                    }
                }
            }
            CircleMask {
                anchors.fill: parent
                color: card.backgroundColor
            }
        }

        Image {
            objectName: "roomBadge"
            x: 0
            y: 0
            width: 22
            height: 22
            visible: card.badgeSource !== "" && status === Image.Ready
            source: card.badgeSource
            fillMode: Image.PreserveAspectFit
            sourceSize.width: 44
            sourceSize.height: 44
            asynchronous: true
        }

        Image {
            objectName: "roomLock"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            height: 22
            width: 22
            visible: card.locked
            source: card.locked ? Assets.url("assets/images/icons/closeRoom.png") : ""
            fillMode: Image.PreserveAspectFit
            sourceSize.height: 44
        }
    }

    Column {
        id: texts
        anchors.left: picture.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            objectName: "roomName"
            width: parent.width
            text: card.name
            textFormat: Text.PlainText
            color: card.fontColor
            font.pixelSize: 17
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
        }

        Text {
            objectName: "roomDescription"
            width: parent.width
            // The rooms panel and the favourites draw it right to left.
            text: card.searchForm ? card.description : "\u200F" + card.description
            textFormat: Text.PlainText
            color: card.fontColor
            font.pixelSize: 16
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: card.searchForm ? Text.AlignLeft : Text.AlignRight
        }

        Item {
            width: parent.width
            height: 33

            Row {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    height: 18
                    width: status === Image.Ready ? Math.round(implicitWidth * 18 / Math.max(1, implicitHeight)) : 0
                    visible: status === Image.Ready
                    source: card.countryIconSource
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                }
                Text {
                    objectName: "roomCountry"
                    anchors.verticalCenter: parent.verticalCenter
                    width: card.searchForm ? 140 : 180
                    height: 20
                    text: card.countryName
                    textFormat: Text.PlainText
                    color: card.fontColor
                    font.pixelSize: 14
                    font.bold: true
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 8
                    elide: Text.ElideRight
                    horizontalAlignment: card.searchForm ? Text.AlignRight : Text.AlignLeft
                    verticalAlignment: Text.AlignVCenter
                }
            }

            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 15
                    height: 15
                    source: Assets.url("assets/images/icons/group.png")
                    sourceSize.width: 30
                    sourceSize.height: 30
                    fillMode: Image.PreserveAspectFit
                }
                Text {
                    objectName: "roomUsers"
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.usersCount
                    textFormat: Text.PlainText
                    color: card.fontColor
                    font.pixelSize: 16
                    font.bold: true
                }
                Image {
                    id: star
                    objectName: "roomStar"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 33
                    height: 33
                    source: Assets.url(card.favourite ? "assets/images/icons/star1.png" : "assets/images/icons/star2.png")
                    fillMode: Image.PreserveAspectFit
                    sourceSize.width: 66
                    sourceSize.height: 66

                    MouseArea {
                        objectName: "roomStarArea"
                        anchors.fill: parent
                        anchors.margins: -4
                        cursorShape: Qt.PointingHandCursor
                        onClicked: card.cards?.toggleFavourite(card.index)
                    }
                }
            }
        }
    }
}
