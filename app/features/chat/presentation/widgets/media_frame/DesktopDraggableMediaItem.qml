import QtQuick
import Morvex.MediaFrame

// Carries one floating player over the message area: the whole player drags the frame (its own
// buttons still take their clicks), and a resizable frame also has eight edge and corner handles.
// Distances count from the area's top and right edges in both languages.
Item {
    id: root

    // The player; it fills a resizable frame and keeps its own size otherwise.
    default property alias content: box.data
    property alias initialTop: frame.initialTop
    property alias initialRight: frame.initialRight
    // The extent of a frame that is not resizable, used only to keep it inside the area.
    property alias fixedWidth: frame.fixedWidth
    property alias fixedHeight: frame.fixedHeight
    property alias resizable: frame.resizable
    property alias initialWidth: frame.initialWidth
    property alias initialHeight: frame.initialHeight
    property alias minWidth: frame.minWidth
    property alias minHeight: frame.minHeight
    property alias maxWidth: frame.maxWidth
    property alias maxHeight: frame.maxHeight
    readonly property alias frame: frame

    anchors.fill: parent

    DraggableMediaFrame {
        id: frame
        areaWidth: root.width
        areaHeight: root.height
    }

    Item {
        id: box
        objectName: "mediaFrameBox"
        // Explicit x so that a right-to-left window does not mirror the distance from the right.
        x: frame.x
        y: frame.y
        width: root.resizable ? frame.frameWidth : childrenRect.width
        height: root.resizable ? frame.frameHeight : childrenRect.height

        DragHandler {
            id: drag
            target: null
            cursorShape: Qt.SizeAllCursor
            property point last: Qt.point(0, 0)
            onActiveChanged: last = Qt.point(0, 0)
            onTranslationChanged: {
                if (!active)
                    return
                frame.moveBy(translation.x - last.x, translation.y - last.y)
                last = Qt.point(translation.x, translation.y)
            }
        }
    }

    // The handles take the pointer before the player: they lie above it.
    // qmllint disable unqualified
    Repeater {
        model: root.resizable ? [
            { name: "top", edges: DraggableMediaFrame.Top, cursor: Qt.SizeVerCursor },
            { name: "bottom", edges: DraggableMediaFrame.Bottom, cursor: Qt.SizeVerCursor },
            { name: "left", edges: DraggableMediaFrame.Left, cursor: Qt.SizeHorCursor },
            { name: "right", edges: DraggableMediaFrame.Right, cursor: Qt.SizeHorCursor },
            { name: "topLeft", edges: DraggableMediaFrame.Top | DraggableMediaFrame.Left, cursor: Qt.SizeFDiagCursor },
            { name: "topRight", edges: DraggableMediaFrame.Top | DraggableMediaFrame.Right, cursor: Qt.SizeBDiagCursor },
            { name: "bottomLeft", edges: DraggableMediaFrame.Bottom | DraggableMediaFrame.Left, cursor: Qt.SizeBDiagCursor },
            { name: "bottomRight", edges: DraggableMediaFrame.Bottom | DraggableMediaFrame.Right, cursor: Qt.SizeFDiagCursor }
        ] : []
        delegate: Item {
            id: handle
            required property var modelData
            readonly property int edges: modelData.edges
            readonly property bool horizontal: (edges & (DraggableMediaFrame.Left | DraggableMediaFrame.Right)) !== 0
            readonly property bool vertical: (edges & (DraggableMediaFrame.Top | DraggableMediaFrame.Bottom)) !== 0
            readonly property real thick: 10
            objectName: "mediaFrameHandle_" + modelData.name
            z: 2
            // Edges leave the corners free; corners are squares.
            x: (edges & DraggableMediaFrame.Right) ? box.x + box.width - thick
               : (edges & DraggableMediaFrame.Left) ? box.x : box.x + thick
            y: (edges & DraggableMediaFrame.Bottom) ? box.y + box.height - thick
               : (edges & DraggableMediaFrame.Top) ? box.y : box.y + thick
            width: horizontal ? thick : box.width - 2 * thick
            height: vertical ? thick : box.height - 2 * thick

            // A mouse area takes the press, so the player's drag below never starts. Movements
            // are read in the window, since the handle itself moves while it resizes.
            MouseArea {
                anchors.fill: parent
                cursorShape: handle.modelData.cursor
                preventStealing: true
                property point last: Qt.point(0, 0)
                onPressed: mouse => last = mapToItem(null, mouse.x, mouse.y)
                onPositionChanged: mouse => {
                    const at = mapToItem(null, mouse.x, mouse.y)
                    frame.resizeBy(handle.edges, at.x - last.x, at.y - last.y)
                    last = at
                }
            }
        }
    }
    // qmllint enable unqualified
}
