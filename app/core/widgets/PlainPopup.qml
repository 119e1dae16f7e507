import QtQuick
import QtQuick.Templates as T

// A popup on the unstyled template, so that a room at rest loads no control style: sized by its
// content and background, and shading the window behind it while it is modal. Each popup gives its
// own background.
T.Popup {
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)

    T.Overlay.modal: Rectangle { color: "#80000000" }
}
