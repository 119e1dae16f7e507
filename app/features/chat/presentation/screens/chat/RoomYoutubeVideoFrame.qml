import QtQuick
import Morvex.MediaFrame
import Morvex.RoomYoutube

// The room's shared video in its resizable floating frame. The room window loads it by address
// while a video is shown: its player brings the browser engine with it.
DesktopDraggableMediaItem {
    id: videoFrame

    required property RoomYoutubeHost host

    objectName: videoFrame.host.frameKey
    resizable: true
    initialTop: 8
    initialRight: 12
    initialWidth: 520
    initialHeight: 340
    YoutubeFloatingPlayer {
        objectName: "roomYoutubePlayer"
        host: videoFrame.host
        availableWidth: videoFrame.frame.frameWidth
        availableHeight: videoFrame.frame.frameHeight
    }
}
