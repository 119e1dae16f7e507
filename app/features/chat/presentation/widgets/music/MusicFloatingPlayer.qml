import QtQuick
import Morvex.RoomMusic
import Morvex.Widgets

// The floating player of the shared music: the owner's bar (close, play/pause, search for a new
// song), or the indicator for everybody else.
// Sized to its controls; the media frame places it.
Item {
    id: root
    property MusicFloatingModel model: null

    implicitWidth: root.model && root.model.owner ? bar.width : indicator.width
    implicitHeight: root.model && root.model.owner ? bar.height : indicator.height

    Rectangle {
        id: bar
        objectName: "musicOwnerBar"
        visible: root.model !== null && root.model.owner
        width: buttons.width + 12
        height: 40
        radius: 20
        color: root.model ? root.model.mainColor : "black"
        border.color: "white"
        border.width: 1.5

        Row {
            id: buttons
            anchors.centerIn: parent
            spacing: 4

            Repeater {
                model: [
                    { name: "musicClose", icon: "icons/close.svg" },
                    { name: "musicPlayPause", icon: "" },
                    { name: "musicSearch", icon: "icons/search.svg" }
                ]
                delegate: Item {
                    id: button
                    required property var modelData
                    objectName: modelData.name
                    width: 32
                    height: 32
                    Image {
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        sourceSize.width: 24
                        sourceSize.height: 24
                        source: button.modelData.icon !== "" ? button.modelData.icon
                              : (root.model && root.model.playing ? "icons/pause.svg" : "icons/play.svg")
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            if (button.modelData.name === "musicClose")
                                root.model.close()
                            else if (button.modelData.name === "musicPlayPause")
                                root.model.playPause()
                            else
                                root.model.search()
                        }
                    }
                }
            }
        }
    }

    Image {
        id: indicator
        objectName: "musicIndicator"
        visible: root.model !== null && !root.model.owner
        width: 40
        height: 40
        sourceSize.width: 80
        sourceSize.height: 80
        source: Assets.url(root.model && root.model.sharedPaused ? "assets/images/icons/music_player-pause.svg"
                                                                 : "assets/images/icons/music_player.png")
    }
}
