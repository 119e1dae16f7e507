pragma ComponentBehavior: Bound
import QtQuick

// A bar painted with one full mirrored sweep around the middle of its left edge, over
// [firstColor, secondColor, firstColor]. Painted into an image rather than drawn as a shape:
// the software renderer does not clip shapes, and a pager's neighbouring page would draw its
// bar over the room beside the panel.
Canvas {
    id: root
    property color firstColor: "black"
    property color secondColor: "black"

    onFirstColorChanged: root.requestPaint()
    onSecondColorChanged: root.requestPaint()
    onWidthChanged: root.requestPaint()
    onHeightChanged: root.requestPaint()

    onPaint: {
        const ctx = root.getContext("2d")
        const sweep = ctx.createConicalGradient(0, root.height / 2, 0)
        sweep.addColorStop(0, root.firstColor)
        sweep.addColorStop(0.5, root.secondColor)
        sweep.addColorStop(1, root.firstColor)
        ctx.fillStyle = sweep
        ctx.fillRect(0, 0, root.width, root.height)
    }
}
