pragma ComponentBehavior: Bound
import QtQuick
import Morvex.Localization
import Morvex.RoomCamera
import Morvex.Widgets

// One floating camera viewer: a black square with the broadcaster's picture or the request's
// state, a top bar with the name and the close control, and a menu with the size toggle. It can be
// dragged anywhere.
Item {
    id: frame
    objectName: "cameraViewer"

    required property string targetUserId
    required property string targetUserName
    required property bool isMeeting
    property QtObject peers: null
    readonly property CameraViewerController controller: viewer
    readonly property bool arabic: Loc.locale === "ar"

    x: 20
    y: 100
    width: viewer.size
    height: viewer.size + (viewer.menuOpen ? 44 : 0)
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    CameraViewerController {
        id: viewer
        targetUserId: frame.targetUserId
        targetUserName: frame.targetUserName
        isMeeting: frame.isMeeting
        peers: frame.peers
    }

    // A soft edge in place of a shadow: the software renderer draws no effects.
    Rectangle {
        x: -2
        y: -1
        width: square.width + 4
        height: square.height + 4
        radius: 14
        color: "#40000000"
    }

    Rectangle {
        id: square
        objectName: "cameraViewerSquare"
        width: viewer.size
        height: viewer.size
        radius: 12
        color: "black"
        clip: true

        DragHandler {
            target: frame
            dragThreshold: 2
        }

        // The engine's view is a C++ type outside any QML module: the lint cannot see its base.
        // qmllint disable
        RTCVideoView {
            objectName: "cameraViewerPicture"
            anchors.fill: parent
            visible: viewer.phase === CameraViewerController.Picture
            renderer: viewer.renderer
            mirror: false
        }
        // qmllint enable

        Rectangle {
            objectName: "cameraViewerPaused"
            anchors.fill: parent
            visible: viewer.paused
            color: "black"
            radius: square.radius
            Column {
                anchors.centerIn: parent
                spacing: 6
                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 40
                    height: 40
                    source: Assets.url("assets/images/icons/Camera_pause.png")
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: frame.arabic ? "الكاميرا موقوفه مؤقتا" : "Camera Paused"
                    color: "white"
                    font.pixelSize: 11
                }
            }
        }

        Column {
            objectName: "cameraViewerState"
            anchors.centerIn: parent
            width: parent.width - 16
            spacing: 8
            visible: viewer.phase !== CameraViewerController.Picture

            Spinner {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: viewer.phase === CameraViewerController.Waiting
                         || viewer.phase === CameraViewerController.Connecting
                         || viewer.phase === CameraViewerController.Requesting
            }
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: viewer.phase === CameraViewerController.Left
                width: 40
                height: 40
                source: Assets.url("assets/images/icons/Camera_continued.png")
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: viewer.phase === CameraViewerController.Rejected
                text: "✕"
                color: "#E53935"
                font.pixelSize: 30
                font.bold: true
            }
            Text {
                objectName: "cameraViewerText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: text.length > 0
                color: viewer.phase === CameraViewerController.Rejected ? "#E53935" : "white"
                font.pixelSize: 13
                text: {
                    switch (viewer.phase) {
                    case CameraViewerController.Left: return frame.arabic ? "غادر الكاميرا" : "Camera Left"
                    case CameraViewerController.Rejected: return frame.arabic ? "تم الرفض" : "Rejected"
                    case CameraViewerController.Connecting: return frame.arabic ? "جاري الاتصال..." : "Connecting..."
                    case CameraViewerController.Requesting: return frame.arabic ? "جاري الطلب..." : "Requesting..."
                    default: return ""
                    }
                }
                textFormat: Text.PlainText
            }
        }

        // The top bar: the name and the close control over a fade.
        Rectangle {
            width: parent.width
            height: 30
            gradient: Gradient {
                GradientStop { position: 0; color: "#B3000000" }
                GradientStop { position: 1; color: "transparent" }
            }
            Text {
                objectName: "cameraViewerName"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.right: closeButton.left
                anchors.verticalCenter: parent.verticalCenter
                text: frame.targetUserName
                textFormat: Text.PlainText
                color: "white"
                font.bold: true
                font.pixelSize: 12
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                id: closeButton
                objectName: "cameraViewerClose"
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: "✕"
                color: "white"
                font.pixelSize: 15
                TapHandler { onTapped: viewer.close() }
            }
        }

        Rectangle {
            objectName: "cameraViewerMenuButton"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 4
            width: 26
            height: 26
            radius: 6
            color: "#99000000"
            Text {
                anchors.centerIn: parent
                text: "⋮"
                color: "white"
                font.pixelSize: 16
                font.bold: true
            }
            TapHandler { onTapped: viewer.toggleMenu() }
        }
    }

    Rectangle {
        objectName: "cameraViewerSizeItem"
        visible: viewer.menuOpen
        anchors.right: square.right
        y: square.height + 4
        width: sizeRow.implicitWidth + 16
        height: 36
        radius: 8
        color: "white"
        border.width: 1
        border.color: "#33000000"
        Row {
            id: sizeRow
            anchors.centerIn: parent
            spacing: 6
            Text {
                text: viewer.size !== 150 ? "⤡" : "⤢"
                font.pixelSize: 15
                color: "black"
            }
            Text {
                objectName: "cameraViewerSizeLabel"
                text: viewer.size !== 150 ? (frame.arabic ? "تصغير" : "Shrink") : (frame.arabic ? "تكبير" : "Enlarge")
                font.pixelSize: 13
                color: "black"
            }
        }
        TapHandler { onTapped: viewer.toggleSize() }
    }
}
