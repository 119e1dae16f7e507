import QtQuick
import QtQuick.Controls.Basic
import QtWebEngine
import Morvex.RoomYoutube
import Morvex.Widgets

// The floating player of the room's shared video: the site's embeddable player with a control
// bar, or, for a sound-only share, the owner's pill (a note image for everybody else) with the
// player kept out of sight. The host decides; the page's player is driven through its script
// interface and its state is read back four times a second.
Item {
    id: root

    property RoomYoutubeHost host: null
    // The space the room gives the player.
    property real availableWidth: 480
    property real availableHeight: 320

    readonly property bool audioOnly: root.host !== null && root.host.isAudioOnly
    readonly property real frameW: Math.min(root.availableWidth, Math.max(120, root.availableHeight - 48) * 16 / 9)
    readonly property real frameH: Math.min(root.availableHeight, root.frameW * 9 / 16 + 48)

    objectName: "youtubeFloating"
    visible: root.host !== null && root.host.shown
    implicitWidth: root.audioOnly ? (root.host.isOwner ? pill.width : indicator.width) : root.frameW
    implicitHeight: root.audioOnly ? (root.host.isOwner ? pill.height : indicator.height) : root.frameH
    width: implicitWidth
    height: implicitHeight

    // One player per link: a new link loads a new page, and what the old page said is dropped.
    Item {
        id: player
        objectName: "youtubePlayer"
        readonly property bool live: root.host !== null && root.host.shown
        readonly property url page: player.live ? root.host.playerUrl : "about:blank"
        property int generation: 0
        property bool ready: false
        property int lastStatus: -2
        // Seconds into the video at the last reading.
        property real position: 0

        x: 0
        y: 0
        visible: player.live
        width: root.audioOnly ? 1 : root.frameW
        height: root.audioOnly ? 1 : root.frameH - 48
        clip: true

        onPageChanged: {
            player.generation += 1
            player.ready = false
            player.lastStatus = -2
            player.position = 0
        }

        function call(code: string) {
            web.runJavaScript("(function(){var p=document.getElementById('movie_player');"
                              + "if(!p||typeof p.playVideo!=='function')return -2;" + code + "})()")
        }

        Rectangle {
            anchors.fill: parent
            color: "black"
        }
        WebEngineView {
            id: web
            objectName: "youtubePlayerWeb"
            anchors.fill: parent
            profile: VideoSite.profile as WebEngineProfile
            url: player.page
            backgroundColor: "black"
            settings.playbackRequiresUserGesture: false
            settings.javascriptCanOpenWindows: false
            onRenderProcessTerminated: player.lastStatus = -2
        }
        // A hidden picture is covered, never hidden: the engine pauses a page's video that it
        // believes is out of sight, and the shared video has to keep playing.
        Rectangle {
            objectName: "youtubePictureCover"
            anchors.fill: parent
            color: "black"
            visible: !root.audioOnly && root.host !== null && !root.host.isVideoVisible
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: !root.audioOnly && !player.ready
        }
        Timer {
            interval: 250
            running: player.live
            repeat: true
            onTriggered: {
                const generation = player.generation
                web.runJavaScript(
                    "(function(){var p=document.getElementById('movie_player');"
                    + "return p&&typeof p.getPlayerState==='function'?[p.getPlayerState(),p.getCurrentTime()]:[-2,0];})()",
                    function (answer) {
                        if (!answer || answer[0] === -2 || generation !== player.generation || !player.live)
                            return
                        const status = answer[0]
                        player.position = answer[1]
                        if (!player.ready) {
                            player.ready = true
                            root.host.playerReady()
                        }
                        if (status !== player.lastStatus) {
                            player.lastStatus = status
                            root.host.statusReported(status)
                        }
                    })
            }
        }
        Connections {
            target: root.host
            function onPlayRequested() { player.call("p.playVideo();return 1;") }
            function onPauseRequested() { player.call("p.pauseVideo();return 1;") }
            function onStopRequested() { player.call("p.stopVideo();return 1;") }
            function onSeekRequested(seconds: int) { player.call("p.seekTo(" + Math.floor(seconds) + ",true);return 1;") }
            function onVolumeRequested(volume: int) { player.call("p.setVolume(" + Math.round(volume) + ");return 1;") }
        }
    }

    component BarButton: Item {
        id: button
        property string icon
        signal clicked()
        width: 32
        height: 32
        Image {
            anchors.centerIn: parent
            width: 24
            height: 24
            sourceSize.width: 48
            sourceSize.height: 48
            source: button.icon
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: button.clicked()
        }
    }

    // The bar under the picture.
    Rectangle {
        id: bar
        objectName: "youtubeBar"
        visible: !root.audioOnly
        x: 0
        y: root.frameH - 40
        width: root.frameW
        height: 40
        color: root.host ? root.host.color : "black"
        border.color: "white"
        border.width: 1
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            LayoutMirroring.enabled: false
            BarButton {
                objectName: "youtubeClose"
                visible: root.host !== null && root.host.isOwner
                icon: "icons/close.svg"
                onClicked: root.host.closeVideo()
            }
            BarButton {
                objectName: "youtubePlayPause"
                visible: root.host !== null && root.host.isOwner
                icon: root.host && root.host.isPlaying ? "icons/pause.svg" : "icons/play.svg"
                onClicked: root.host.togglePlay()
            }
            BarButton {
                objectName: "youtubeVideoToggle"
                icon: root.host && root.host.isVideoVisible ? "icons/eye.svg" : "icons/eye_off.svg"
                onClicked: root.host.toggleVideo()
            }
            BarButton {
                objectName: "youtubeMute"
                icon: root.host && root.host.isMuted ? "icons/headset_off.svg" : "icons/headset.svg"
                onClicked: root.host.toggleMute()
            }
        }
        BarButton {
            objectName: "youtubeSearch"
            visible: root.host !== null && root.host.isOwner
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            icon: "icons/search.svg"
            onClicked: root.host.search()
        }
    }

    // Sound only, the owner: close, play or pause, search.
    Rectangle {
        id: pill
        objectName: "youtubeAudioPill"
        visible: root.audioOnly && root.host.isOwner
        width: pillRow.width + 16
        height: 39
        radius: height / 2
        color: root.host ? root.host.color : "black"
        border.color: "white"
        border.width: 1
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 8
            LayoutMirroring.enabled: false
            BarButton {
                objectName: "youtubeAudioClose"
                icon: "icons/close.svg"
                onClicked: root.host.closeVideo()
            }
            BarButton {
                objectName: "youtubeAudioPlayPause"
                icon: root.host && root.host.isPlaying ? "icons/pause.svg" : "icons/play.svg"
                onClicked: root.host.togglePlay()
            }
            BarButton {
                objectName: "youtubeAudioSearch"
                icon: "icons/search.svg"
                onClicked: root.host.search()
            }
        }
    }

    // Sound only, everybody else: the note, paused or playing with the room.
    Image {
        id: indicator
        objectName: "youtubeAudioIndicator"
        visible: root.audioOnly && !root.host.isOwner
        width: 40
        height: 40
        sourceSize.width: 80
        sourceSize.height: 80
        source: Assets.url(root.host && root.host.sharedPaused ? "assets/images/icons/music_player-pause.svg"
                                                               : "assets/images/icons/musicplayer.png")
    }
}
