import QtQuick
import QtQuick.Controls.Basic
import Morvex.Root

// The main window: the page stack that follows the navigation service, the custom title bar, the
// resize border, the dialog host and the snack bar. The start-up sets the window's geometry and
// shows it. The frame and the pages inside it are laid out left to right in every language; a
// page that needs right-to-left text sets its own direction.
Window {
    id: root

    // A secondary window shows its one page without the frame.
    readonly property bool framed: !MyApp.secondaryWindow

    objectName: "mainWindow"
    visible: false
    color: "#ffffff"
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Item {
        id: pageArea
        objectName: "pageArea"
        anchors.fill: parent
        anchors.topMargin: root.framed ? WindowFrame.titleBarHeight : 0

        StackView {
            id: pages
            objectName: "pageStack"
            anchors.fill: parent
        }

        SnackBar {
            objectName: "snackBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }
    }

    TitleBar {
        objectName: "titleBar"
        visible: root.framed
        window: root
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
    }

    ResizeBorder {
        objectName: "resizeBorder"
        visible: root.framed
        enabled: root.framed
        anchors.fill: parent
    }

    DialogHost {
        objectName: "dialogHost"
        backdrop: pageArea
        anchors.fill: parent
    }

    Connections {
        target: MyApp
        function onPagePushed(view: url, properties: var) { pages.push(view, properties) }
        function onPagesReset(view: url, properties: var) { pages.replace(null, view, properties) }
        function onPagePopped() { pages.pop() }
    }

    Component.onCompleted: MyApp.start()
}
