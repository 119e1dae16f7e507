pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Window
import Morvex.RoomComposer

// The live count of the users in the room: a pulsing people icon and the number; a change bounces
// the counter and throws a burst of dots (green in, red out).
// Properties:
//   model (read-only)   the UserCounterModel behind it.
Item {
    id: root
    objectName: "userCounter"

    readonly property UserCounterModel model: counter
    // The wave's progress, 0 to 1; the dots move out and fade with it.
    property real wave: 0
    // The bounce's progress, 0 to 1 (at rest), through an ease-in-out curve as a whole; the scale
    // goes through four equal parts of it: 1.0 to 1.5, to 0.8, to 1.2 and back to 1.0.
    property real bounce: 1
    // The bounce is drawn in sixteen steps of its progress, four a part so that each part's end is
    // drawn: each step redraws the whole window, and members coming and going every second would
    // otherwise keep it drawing at every frame.
    readonly property real bounceStep: Math.round(Math.min(Math.max(root.bounce, 0), 1) * 16) / 4
    readonly property real bounceScale: {
        const s = root.bounceStep
        if (s < 1)
            return 1.0 + 0.5 * s
        if (s < 2)
            return 1.5 - 0.7 * (s - 1)
        if (s < 3)
            return 0.8 + 0.4 * (s - 2)
        return 1.2 - 0.2 * (s - 3)
    }
    readonly property bool onScreen: root.Window.window !== null && root.Window.window.visible
        && root.Window.visibility !== Window.Minimized && root.Window.visibility !== Window.Hidden
    // Whether the icon pulses now (it rests while the window is hidden or minimised).
    readonly property bool pulsing: pulse.running

    implicitWidth: 80
    implicitHeight: 80

    UserCounterModel {
        id: counter
        onBounce: bounceAnimation.play()
        onWaveRestarted: waveAnimation.restart()
    }

    // The bounce goes through its sixteen steps one by one, each held for the time the 500 ms
    // ease-in-out curve spends on it: a late tick draws its step late rather than skipping it, so
    // the top and the dip are always drawn.
    Timer {
        id: bounceAnimation
        property int step: 16
        // When each step starts, as parts of the whole bounce (step 0 at 0, step 16 at 1).
        readonly property var starts: bounceAnimation.easeStarts()
        function easeStarts(): var {
            // The curve (0.42, 0) (0.58, 1): y(u) climbs with u, so each step's u is found by halving.
            const bezier = (a, b, u) => 3 * (1 - u) * (1 - u) * u * a + 3 * (1 - u) * u * u * b + u * u * u
            const out = []
            for (let k = 0; k <= 16; ++k) {
                let lo = 0
                let hi = 1
                for (let i = 0; i < 30; ++i) {
                    const mid = (lo + hi) / 2
                    if (bezier(0, 1, mid) < k / 16)
                        lo = mid
                    else
                        hi = mid
                }
                out.push(bezier(0.42, 0.58, (lo + hi) / 2))
            }
            return out
        }
        function play(): void {
            bounceAnimation.step = 0
            root.bounce = 0
            bounceAnimation.interval = Math.max(1, Math.round(500 * bounceAnimation.starts[1]))
            bounceAnimation.start()
        }
        repeat: false
        onTriggered: {
            bounceAnimation.step += 1
            root.bounce = bounceAnimation.step / 16
            if (bounceAnimation.step < 16) {
                const next = bounceAnimation.starts[bounceAnimation.step + 1] - bounceAnimation.starts[bounceAnimation.step]
                bounceAnimation.interval = Math.max(1, Math.round(500 * next))
                bounceAnimation.start()
            }
        }
    }

    NumberAnimation {
        id: waveAnimation
        target: root
        property: "wave"
        from: 0
        to: 1
        duration: 2000
    }

    Item {
        id: stack
        anchors.fill: parent
        anchors.topMargin: 4
        anchors.rightMargin: 4

        // The dots fly up to 50 out from (20, 20) and may start 30 before the stack's corner.
        WaveDots {
            objectName: "waveDots"
            x: -30
            y: -30
            width: 110
            height: 110
            origin: Qt.point(30, 30)
            dots: counter.dots
            wave: root.wave
        }

        // The meeting's badge: a pill shaded from the first to the second background colour, with a
        // soft shadow in the first one. Drawn on a canvas so that it looks the same without shaders.
        Canvas {
            id: badgePill
            objectName: "userCounterBadge"
            visible: counter.badge
            anchors.centerIn: parent
            width: countRow.implicitWidth + 24 + 8
            height: countRow.implicitHeight + 12 + 8
            scale: root.bounceScale
            property color startColor: counter.background1
            property color endColor: counter.background2
            onStartColorChanged: requestPaint()
            onEndColorChanged: requestPaint()
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const w = width - 8
                const h = height - 8
                const r = Math.min(16, h / 2)
                function pill(x, y) {
                    ctx.beginPath()
                    ctx.moveTo(x + r, y)
                    ctx.arcTo(x + w, y, x + w, y + h, r)
                    ctx.arcTo(x + w, y + h, x, y + h, r)
                    ctx.arcTo(x, y + h, x, y, r)
                    ctx.arcTo(x, y, x + w, y, r)
                    ctx.closePath()
                }
                ctx.fillStyle = Qt.rgba(0, 0, 0, 0.08)
                pill(4, 6); ctx.fill()
                ctx.fillStyle = Qt.rgba(startColor.r, startColor.g, startColor.b, 0.3)
                pill(4, 5.5); ctx.fill()
                const g = ctx.createLinearGradient(4, 4, 4 + w, 4 + h)
                g.addColorStop(0, startColor)
                g.addColorStop(1, endColor)
                ctx.fillStyle = g
                pill(4, 4); ctx.fill()
            }
        }

        Row {
            id: countRow
            anchors.centerIn: parent
            spacing: 6
            scale: root.bounceScale

            Item {
                width: counter.badge ? 20 : 16
                height: width
                anchors.verticalCenter: parent.verticalCenter
                Canvas {
                    id: icon
                    anchors.fill: parent
                    property color tint: counter.fontColor
                    onTintChanged: requestPaint()
                    onWidthChanged: requestPaint()
                    // Grows to 1.15 and back every 4 s in eight steps. Each step redraws the whole
                    // window (all of it under GL), so an idle room redraws twice a second, not every
                    // frame. Runs while the counter can be seen: a hidden or minimised window draws nothing.
                    scale: 1.075 - 0.075 * Math.cos(pulse.step * Math.PI / 4)
                    Timer {
                        id: pulse
                        property int step: 0
                        interval: 500
                        repeat: true
                        running: root.onScreen
                        onTriggered: step = (step + 1) % 8
                    }
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        ctx.scale(width / 16, height / 16)
                        ctx.fillStyle = tint
                        ctx.beginPath(); ctx.arc(6, 5, 3, 0, 2 * Math.PI); ctx.fill()
                        ctx.beginPath(); ctx.moveTo(0, 16); ctx.quadraticCurveTo(0, 9, 6, 9); ctx.quadraticCurveTo(12, 9, 12, 16); ctx.fill()
                        ctx.globalAlpha = 0.7
                        ctx.beginPath(); ctx.arc(12, 6, 2.4, 0, 2 * Math.PI); ctx.fill()
                        ctx.beginPath(); ctx.moveTo(11, 10); ctx.quadraticCurveTo(16, 9.5, 16, 15); ctx.lineTo(13, 15); ctx.quadraticCurveTo(13, 12, 11, 10); ctx.fill()
                    }
                }
            }

            Text {
                objectName: "userCount"
                anchors.verticalCenter: parent.verticalCenter
                text: counter.count
                textFormat: Text.PlainText
                color: counter.fontColor
                font.family: "Rubik, Roboto"
                font.weight: Font.DemiBold
                font.pixelSize: counter.badge ? 16 : 14
            }
        }
    }
}
