import QtQuick
import Morvex.Root

// A transparent band of 8 pixels along every edge and corner; dragging it resizes its window.
Item {
    id: border

    readonly property int size: WindowFrame.resizeBorder

    component Edge: MouseArea {
        required property int edges
        hoverEnabled: true
        onPressed: WindowFrame.startResize(Window.window, edges)
    }

    Edge { objectName: "resizeTop"; edges: Qt.TopEdge; cursorShape: Qt.SizeVerCursor
        x: border.size; y: 0; width: border.width - 2 * border.size; height: border.size }
    Edge { objectName: "resizeBottom"; edges: Qt.BottomEdge; cursorShape: Qt.SizeVerCursor
        x: border.size; y: border.height - border.size; width: border.width - 2 * border.size; height: border.size }
    Edge { objectName: "resizeLeft"; edges: Qt.LeftEdge; cursorShape: Qt.SizeHorCursor
        x: 0; y: border.size; width: border.size; height: border.height - 2 * border.size }
    Edge { objectName: "resizeRight"; edges: Qt.RightEdge; cursorShape: Qt.SizeHorCursor
        x: border.width - border.size; y: border.size; width: border.size; height: border.height - 2 * border.size }
    Edge { objectName: "resizeTopLeft"; edges: Qt.TopEdge | Qt.LeftEdge; cursorShape: Qt.SizeFDiagCursor
        x: 0; y: 0; width: border.size; height: border.size }
    Edge { objectName: "resizeTopRight"; edges: Qt.TopEdge | Qt.RightEdge; cursorShape: Qt.SizeBDiagCursor
        x: border.width - border.size; y: 0; width: border.size; height: border.size }
    Edge { objectName: "resizeBottomLeft"; edges: Qt.BottomEdge | Qt.LeftEdge; cursorShape: Qt.SizeBDiagCursor
        x: 0; y: border.height - border.size; width: border.size; height: border.size }
    Edge { objectName: "resizeBottomRight"; edges: Qt.BottomEdge | Qt.RightEdge; cursorShape: Qt.SizeFDiagCursor
        x: border.width - border.size; y: border.height - border.size; width: border.size; height: border.size }
}
