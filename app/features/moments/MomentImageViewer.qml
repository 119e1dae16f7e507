pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A moment's pictures one at a time on black: swipe between them, pinch or wheel to zoom.
Popup {
    id: root
    objectName: "momentImageViewer"
    property var images: []
    property int initialIndex: 0
    property var feed
    readonly property alias currentIndex: pager.currentIndex

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { color: "black" }

    SwipeView {
        id: pager
        objectName: "momentImagePager"
        anchors.fill: parent
        currentIndex: root.initialIndex
        clip: true
        Repeater {
            model: root.images
            Flickable {
                id: zoom
                required property string modelData
                contentWidth: width * scaleBox.scale
                contentHeight: height * scaleBox.scale
                interactive: scaleBox.scale > 1
                clip: true
                Item {
                    id: scaleBox
                    width: zoom.width
                    height: zoom.height
                    property real scale: 1
                    transform: Scale { xScale: scaleBox.scale; yScale: scaleBox.scale }
                    MomentImage {
                        objectName: "momentViewerImage"
                        anchors.fill: parent
                        dark: true
                        fillMode: Image.PreserveAspectFit
                        source: root.feed ? root.feed.mediaUrl(zoom.modelData) : ""
                    }
                }
                PinchHandler {
                    target: null
                    onActiveScaleChanged: scaleBox.scale = Math.max(1, Math.min(4, activeScale))
                }
                WheelHandler {
                    acceptedModifiers: Qt.ControlModifier
                    onWheel: (event) => scaleBox.scale = Math.max(1, Math.min(4, scaleBox.scale * (event.angleDelta.y > 0 ? 1.2 : 1 / 1.2)))
                }
            }
        }
    }

    RoundButton {
        objectName: "momentViewerClose"
        // Top right in both directions.
        LayoutMirroring.enabled: false
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 8
        anchors.rightMargin: 8
        icon.source: "icons/close.svg"
        icon.color: "transparent"
        flat: true
        onClicked: root.close()
    }
}
