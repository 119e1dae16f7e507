pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.ChatControllers
import Morvex.Widgets

// The send box's attachment and games menu: two rows of picture tiles.
Popup {
    id: root

    required property AttachmentMenuController dialog

    objectName: "attachmentMenu"
    modal: true
    padding: 20
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0

    onClosed: root.dialog?.dismissed()

    Connections {
        target: root.dialog
        function onCloseRequested() { root.close() }
    }

    background: Rectangle {
        color: "white"
        radius: 10
        border.width: 1
        border.color: "#26000000"
    }

    component Tile: Item {
        id: tile
        property string label: ""
        property string picture: ""
        signal activated()

        implicitWidth: 110
        implicitHeight: 77 + 8 + caption.implicitHeight

        Rectangle {
            anchors.fill: parent
            anchors.margins: -4
            radius: 8
            color: tileArea.containsMouse ? "#F2F2F2" : "transparent"
        }
        Image {
            id: picture
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            height: 77
            width: 77
            source: Assets.url(tile.picture)
            sourceSize.height: 154
            fillMode: Image.PreserveAspectFit
        }
        Text {
            id: caption
            anchors.top: picture.bottom
            anchors.topMargin: 8
            anchors.left: parent.left
            anchors.right: parent.right
            text: tile.label
            textFormat: Text.PlainText
            color: "#1F1F1F"
            font.family: Fonts.roboto
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
        MouseArea {
            id: tileArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: tile.activated()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        // The room dialogs read right to left.
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 18

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 16
            Tile {
                objectName: "tileLudo"
                visible: root.dialog ? root.dialog.showLudo : false
                label: "لودو"
                picture: "assets/images/icons/Ludo.jpg"
                onActivated: root.dialog.ludo()
            }
            Tile {
                objectName: "tileBilliards"
                label: "بلياردو"
                picture: "assets/images/Billiards/Billiards_icon.png"
                onActivated: root.dialog.billiards()
            }
            Tile {
                objectName: "tileUploadImage"
                label: "تحميل صورة"
                picture: "assets/images/icons/gallryimg.png"
                onActivated: root.dialog.uploadImage()
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 16
            Tile {
                objectName: "tileYoutube"
                visible: root.dialog ? root.dialog.showSharedMedia : false
                label: "يوتيوب"
                picture: "assets/images/icons/youtube_icon.png"
                onActivated: root.dialog.youtube()
            }
            Tile {
                objectName: "tileMusicPlayer"
                visible: root.dialog ? root.dialog.showMusicPlayer : false
                label: root.dialog ? root.dialog.musicPlayerLabel : ""
                picture: "assets/images/icons/music_player.png"
                onActivated: root.dialog.musicPlayer()
            }
            Tile {
                objectName: "tileAudio"
                visible: root.dialog ? root.dialog.showSharedMedia : false
                label: "صوتيات"
                picture: "assets/images/icons/musicplayer.png"
                onActivated: root.dialog.audio()
            }
        }
    }
}
