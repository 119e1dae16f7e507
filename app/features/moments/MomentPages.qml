import QtQuick
import QtQuick.Controls
import Morvex.Moments

// The full-window pages a feed opens over whatever holds it (a side panel, a profile tab): the
// comments of a moment, the publishing page and the picture viewer. Each page owns the controller
// the feed made for it and ends it when it closes.
Item {
    id: root
    property MomentsFeedController feed
    property color color1
    property color color2

    function openComments(controller) {
        if (controller)
            (commentsPage.createObject(Overlay.overlay, { controller: controller, color1: color1, color2: color2 }) as Popup).open()
    }
    function openPublish(controller) {
        if (controller)
            (publishPage.createObject(Overlay.overlay, { controller: controller, color1: color1 }) as Popup).open()
    }
    function openViewer(images, index) {
        (viewerPage.createObject(Overlay.overlay, { images: images, initialIndex: index, feed: feed }) as Popup).open()
    }

    Component {
        id: commentsPage
        MomentCommentsScreen { onClosed: destroy() }
    }
    Component {
        id: publishPage
        PublishMomentScreen { onClosed: destroy() }
    }
    Component {
        id: viewerPage
        MomentImageViewer { onClosed: destroy() }
    }
}
