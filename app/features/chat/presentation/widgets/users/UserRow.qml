pragma ComponentBehavior: Bound

import QtQuick
import Morvex.Widgets
import Morvex.RoomMessages

// One row of the user list: the plain row, or the member card with its own look. Everything it
// shows comes ready from the list model.
Item {
    id: row

    required property int index
    required property string userId
    required property bool card
    required property bool ignored
    required property string nameText
    required property color nameColor
    required property bool nameBold
    required property bool speaking
    required property int rowHeight
    required property url picture
    required property bool pictureSmall
    required property url deviceIcon
    required property bool flagShown
    required property string flagUrl
    required property url starIcon
    required property url statusIcon
    required property url mutedIcon
    required property url typingIcon
    required property url privateIcon
    required property url micIcon
    required property url cameraIcon
    required property color bgColor
    required property color cardNameColor
    required property string backgroundUrl
    required property bool veil
    required property bool imageBorder
    required property url likeIcon
    required property int likes
    required property string shieldUrl
    required property string bio
    required property bool bioShown
    required property bool bioScrolls
    required property bool flashing
    required property color frameColor

    property color fontColor: "black"
    // The menu opens on a secondary click where the pointer is (the meeting's rows).
    property bool menuAtPointer: false
    // Darkened a little while the pointer is over it (the meeting's rows and cards).
    property bool shadeOnHover: false

    signal tapped(Item row, point at)
    signal doubleTapped()

    objectName: "userRow_" + userId
    height: rowHeight

    // Card look: background colour and picture, then the veil.
    Rectangle {
        anchors.fill: parent
        visible: row.card
        color: row.bgColor
        CustomImage {
            anchors.fill: parent
            visible: row.card && row.backgroundUrl !== ""
            address: row.card ? row.backgroundUrl : ""
        }
        Rectangle {
            anchors.fill: parent
            visible: row.veil
            // Opaque near the left edge, clear at the right edge, whatever the direction.
            LayoutMirroring.enabled: false
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "white" }
                GradientStop { position: Math.min(1, 50 / Math.max(1, row.width)); color: "white" }
                GradientStop { position: 1.0; color: "transparent" }
            }
        }
    }

    Rectangle {
        objectName: "speakingFrame"
        anchors.fill: parent
        visible: row.speaking
        color: "transparent"
        border.color: "#E53935"
        border.width: 4
        radius: 8
    }
    Rectangle {
        visible: !row.speaking
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 0.7
        color: Qt.rgba(0, 0, 0, 0.5)
    }

    // Picture at the row's end side.
    Rectangle {
        id: pictureBox
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: row.card && row.rowHeight > 71 ? undefined : parent.verticalCenter
        y: 8
        width: 55
        height: 55
        radius: row.card ? 10 : 6
        color: "#eeeeee"
        border.width: row.imageBorder ? 3 : 0
        border.color: row.cardNameColor
        Image {
            objectName: "userPicture"
            anchors.centerIn: parent
            width: row.pictureSmall ? 29 : parent.width - 2 * parent.border.width
            height: width
            source: row.picture
            sourceSize.width: 110
            sourceSize.height: 110
            fillMode: row.pictureSmall ? Image.PreserveAspectFit : Image.PreserveAspectCrop
            asynchronous: true
        }
        Image {
            visible: row.card
            x: parent.width - 52 + 17
            y: parent.height - 52 + 15
            width: 52
            height: 52
            source: row.card ? row.likeIcon : ""
            sourceSize.width: 52
            sourceSize.height: 52
            asynchronous: true
            Text {
                anchors.centerIn: parent
                text: row.likes
                textFormat: Text.PlainText
                color: row.fontColor
                font.pixelSize: 9
                font.bold: true
            }
        }
    }

    Column {
        id: info
        anchors.right: pictureBox.left
        anchors.rightMargin: row.card ? 22 : 6
        anchors.left: parent.left
        anchors.leftMargin: row.card ? marksLine.width + 16 : 6
        y: 6
        spacing: 2

        // A flagged member's name flashes; every other name is drawn with its role's frame.
        RoleNameText {
            objectName: "userName"
            visible: !row.flashing
            width: parent.width
            height: 26
            text: row.nameText
            color: row.nameColor
            frameColor: row.frameColor
            bold: row.nameBold
            minimumSize: 9
        }
        StateText {
            objectName: "userNameFlashing"
            visible: row.flashing
            width: parent.width
            height: 26
            text: row.nameText
            textColor: row.nameColor
            frameColor: row.frameColor
            horizontalAlignment: Text.AlignRight
        }
        Item {
            visible: row.card && row.bioShown
            width: Math.min(200, Math.max(100, parent.width))
            height: 20
            anchors.right: parent.right
            Text {
                anchors.fill: parent
                visible: !row.bioScrolls
                text: row.bio
                color: row.cardNameColor
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Loader {
                anchors.fill: parent
                active: row.bioScrolls && row.bioShown
                sourceComponent: ScrollingText {
                    text: row.bio
                    color: row.cardNameColor
                    font.pixelSize: 14
                    font.bold: true
                    ratio: 0.25
                }
            }
        }
    }

    // The shield and the marks: under the name on a plain row, at the start side of a card.
    Row {
        id: marksLine
        objectName: "marksLine"
        anchors.right: row.card ? undefined : info.right
        anchors.left: row.card ? row.left : undefined
        anchors.leftMargin: 10
        y: row.card ? (row.height - height) / 2 : 38
        spacing: 6
        Image {
            visible: row.card && row.shieldUrl !== ""
            height: 37
            width: visible ? 37 : 0
            source: row.card ? row.shieldUrl : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        MarksStrip {
            anchors.verticalCenter: parent.verticalCenter
            deviceIcon: row.deviceIcon
            flagShown: row.flagShown
            flagUrl: row.flagUrl
            starIcon: row.starIcon
            statusIcon: row.statusIcon
            mutedIcon: row.mutedIcon
            typingIcon: row.typingIcon
            privateIcon: row.privateIcon
            micIcon: row.micIcon
            cameraIcon: row.cameraIcon
        }
    }

    Rectangle {
        objectName: "hoverShade"
        anchors.fill: parent
        color: "black"
        opacity: row.shadeOnHover && rowHover.hovered ? 0.1 : 0
    }
    HoverHandler { id: rowHover }

    TapHandler {
        acceptedButtons: row.menuAtPointer ? Qt.RightButton : Qt.LeftButton
        onTapped: (eventPoint) => row.tapped(row, eventPoint.position)
        onDoubleTapped: if (!row.menuAtPointer) row.doubleTapped()
    }
    TapHandler {
        enabled: row.menuAtPointer
        acceptedButtons: Qt.LeftButton
        onDoubleTapped: row.doubleTapped()
    }
}
