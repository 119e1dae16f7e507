import QtQuick
import Morvex.MediaFrame
import Morvex.RoomYoutube

// The room's shared sound-only video in its small fixed frame. The room window loads it by
// address while such a video is shown: its player brings the browser engine with it.
DesktopDraggableMediaItem {
    id: soundFrame

    required property RoomYoutubeHost host

    objectName: soundFrame.host.frameKey
    initialTop: 8
    initialRight: 12
    fixedWidth: 48
    fixedHeight: 40
    YoutubeFloatingPlayer {
        objectName: "roomYoutubePlayer"
        host: soundFrame.host
    }
}
