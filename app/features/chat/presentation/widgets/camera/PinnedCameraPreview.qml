pragma ComponentBehavior: Bound
import QtQuick
import Morvex.Localization
import Morvex.Widgets
import Morvex.RoomCamera

// The own camera while it is broadcast: the picture with its controls and the list of viewers,
// then one banner per request waiting for an answer. Laid out left to right in every language.
Column {
    id: root
    objectName: "pinnedCameraPreview"

    property bool isMeeting: false
    property color themeColor: "#1565C0"
    readonly property PinnedCameraPreviewModel model: preview
    readonly property bool arabic: Loc.locale === "ar"

    visible: preview.shown
    height: visible ? implicitHeight : 0
    spacing: 0
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    PinnedCameraPreviewModel {
        id: preview
        isMeeting: root.isMeeting
    }

    Item {
        id: strip
        objectName: "pinnedCameraStrip"
        width: root.width
        height: preview.stripHeight

        DragHandler {
            id: stripDrag
            target: null
            xAxis.enabled: false
            property real lastY: 0
            onActiveChanged: lastY = 0
            onTranslationChanged: {
                preview.dragBy(translation.y - lastY)
                lastY = translation.y
            }
        }

        Row {
            anchors.fill: parent

            Rectangle {
                objectName: "pinnedCameraPicture"
                width: strip.height
                height: strip.height
                color: "black"
                clip: true
                // The engine's renderer and view are C++ types outside any QML module: the lint
                // cannot see their members.
                // qmllint disable
                readonly property bool ready: preview.renderer !== null && preview.renderer.videoWidth > 0
                RTCVideoView {
                    anchors.fill: parent
                    visible: parent.ready
                    renderer: preview.renderer
                    mirror: true
                }
                // qmllint enable
                Spinner {
                    objectName: "pinnedCameraSpinner"
                    anchors.centerIn: parent
                    visible: !parent.ready
                }
                Rectangle {
                    objectName: "pinnedCameraPaused"
                    anchors.fill: parent
                    visible: preview.paused
                    color: "black"
                    Column {
                        anchors.centerIn: parent
                        spacing: 4
                        Image {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 40
                            height: 40
                            source: Assets.url("assets/images/icons/Camera_continued.png")
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: root.arabic ? "الكاميرا موقوفه مؤقتا" : "Camera Paused"
                            color: "white"
                            font.pixelSize: 11
                        }
                    }
                }
            }

            Rectangle {
                width: 45
                height: strip.height
                color: root.themeColor
                Column {
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: parent.top
                    anchors.topMargin: 8
                    spacing: 10
                    Image {
                        objectName: "pinnedCameraSwitch"
                        width: 34
                        height: 34
                        source: Assets.url("assets/images/icons/camera_change.png")
                        TapHandler { onTapped: preview.switchCamera() }
                    }
                    Image {
                        objectName: "pinnedCameraPause"
                        width: 34
                        height: 34
                        source: Assets.url(preview.paused ? "assets/images/icons/Camera_continued.png"
                                                          : "assets/images/icons/Camera_pause.png")
                        TapHandler { onTapped: preview.togglePause() }
                    }
                }
            }

            Rectangle {
                width: strip.width - strip.height - 45
                height: strip.height
                color: "white"
                ListView {
                    objectName: "pinnedCameraViewers"
                    // No current row: a list keeps an unseen highlight on it, which chases the row at every
                    // move and keeps the window drawing frames while it does.
                    currentIndex: -1
                    anchors.fill: parent
                    clip: true
                    interactive: contentHeight > height
                    model: preview.viewers
                    delegate: Item {
                        id: viewerRow
                        required property var modelData
                        width: ListView.view.width
                        height: 40
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            x: 8
                            spacing: 8
                            Rectangle {
                                width: 28
                                height: 28
                                radius: 14
                                color: "#E0E0E0"
                                clip: true
                                Image {
                                    anchors.fill: parent
                                    visible: viewerRow.modelData.image !== ""
                                    source: viewerRow.modelData.image
                                    fillMode: Image.PreserveAspectCrop
                                }
                                Text {
                                    anchors.centerIn: parent
                                    visible: viewerRow.modelData.image === ""
                                    text: "👤"
                                    color: "#9E9E9E"
                                    font.pixelSize: 15
                                }
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                width: viewerRow.width - 8 - 28 - 8 - 8 - 20 - 40 - 8
                                text: viewerRow.modelData.requesterName
                                textFormat: Text.PlainText
                                color: viewerRow.modelData.color
                                font.pixelSize: 13
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Text {
                                objectName: "pinnedViewerRemove"
                                anchors.verticalCenter: parent.verticalCenter
                                width: 20
                                text: "✕"
                                color: "#9E9E9E"
                                font.pixelSize: 14
                                TapHandler { onTapped: preview.removeViewer(viewerRow.modelData.requesterId) }
                            }
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 1
                            color: "#E0E0E0"
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        width: root.width
        height: 3
        color: root.themeColor
    }

    Column {
        width: root.width
        spacing: 2
        Repeater {
            model: preview.requests
            delegate: Rectangle {
                id: banner
                required property var modelData
                objectName: "cameraRequestBanner"
                width: root.width
                height: 48
                color: "#F2FFFFFF"
                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 8
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - actions.width - 8
                        text: banner.modelData.requesterName
                        textFormat: Text.PlainText
                        color: banner.modelData.color
                        font.bold: true
                        font.pixelSize: 14
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Row {
                        id: actions
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        Text {
                            objectName: "cameraRequestAllow"
                            text: root.arabic ? "قبول" : "Allow"
                            color: "#2E7D32"
                            font.pixelSize: 14
                            font.bold: true
                            TapHandler { onTapped: preview.allow(banner.modelData.requesterId) }
                        }
                        Text {
                            objectName: "cameraRequestReject"
                            text: root.arabic ? "رفض" : "Reject"
                            color: "#C62828"
                            font.pixelSize: 14
                            font.bold: true
                            TapHandler { onTapped: preview.reject(banner.modelData.requesterId) }
                        }
                        Text {
                            objectName: "cameraRequestIgnore"
                            text: root.arabic ? "تجاهل" : "Ignore"
                            color: "#757575"
                            font.pixelSize: 14
                            TapHandler { onTapped: preview.ignore(banner.modelData.requesterId) }
                        }
                    }
                }
            }
        }
    }
}
