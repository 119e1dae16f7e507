import QtQuick
import QtQuick.Window
import Morvex.Widgets

// A one-line marquee: the text, a gap of `ratio` of the window width, and the text again, moving
// sideways forever at 30 pixels a second, 3 pixels at a time. It starts after its first frame and
// stops when removed; it rests while its window is hidden or minimised and while the text fits
// (every step redraws the window, all of it under GL).
Item {
    id: root

    property string text: ""
    property font font
    property color color: "black"
    property real ratio: 0.25

    readonly property real gapWidth: Math.max(0, (root.Window.width > 0 ? root.Window.width : Screen.width) * ratio)
    readonly property bool running: clock.running
    readonly property bool overflows: probe.implicitWidth > root.width
    readonly property bool onScreen: root.Window.window !== null && root.Window.window.visible
        && root.Window.visibility !== Window.Minimized && root.Window.visibility !== Window.Hidden
    property bool _started: false

    implicitHeight: Math.ceil(probe.implicitHeight)
    implicitWidth: Math.ceil(probe.implicitWidth)
    clip: true

    Text {
        id: probe
        visible: false
        text: root.text
        textFormat: Text.PlainText
        font: root.font
    }

    ScrollingTextState {
        id: clock
        currentOffset: list.contentX
        maxOffset: Math.max(0, list.contentWidth - list.width)
        gapWidth: root.gapWidth
        onJumpRequested: offset => list.contentX = offset
        // Moved at once, not animated between the steps: an animation would draw every frame.
        onScrollRequested: offset => list.contentX = offset
    }

    // A list that the user cannot scroll: the text, the gap and the text again, left to right.
    Flickable {
        id: list
        objectName: "scrollingTextList"
        anchors.fill: parent
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: strip.width
        contentHeight: height

        Row {
            id: strip
            height: list.height
            LayoutMirroring.enabled: false

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                font: root.font
                color: root.color
                textFormat: Text.PlainText
            }
            Item {
                width: root.gapWidth
                height: 1
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                font: root.font
                color: root.color
                textFormat: Text.PlainText
            }
        }
    }

    function resume() {
        if (root._started && root.onScreen && root.overflows)
            clock.startTimer(root.visible && root.width > 0, list.width)
    }

    onOnScreenChanged: {
        if (root.onScreen)
            root.resume()
        else
            clock.stop()
    }

    onOverflowsChanged: {
        if (root.overflows) {
            root.resume()
        } else {
            clock.stop()
            list.contentX = 0
        }
    }

    // After the first frame; never fires if the marquee is removed before.
    Timer {
        interval: 0
        running: true
        onTriggered: {
            root._started = true
            root.resume()
        }
    }

    Component.onDestruction: clock.stop()
}
