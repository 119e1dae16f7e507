import QtQuick
import QtQuick.Layouts
import Morvex.Root
import Morvex.Widgets

// The 36-pixel title bar: the server's logo and the open room's title (dragging there moves the
// window), then minimise, maximise or restore, and close.
Rectangle {
    id: bar

    required property Window window

    implicitHeight: WindowFrame.titleBarHeight
    height: WindowFrame.titleBarHeight
    color: WindowFrame.darkFrame ? "#202020" : "#F3F3F3"

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: titleArea
            objectName: "titleArea"
            Layout.fillWidth: true
            Layout.fillHeight: true

            Row {
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                Image {
                    id: logo
                    objectName: "titleLogo"
                    anchors.verticalCenter: parent.verticalCenter
                    height: 24
                    width: status === Image.Ready && implicitHeight > 0 ? Math.round(implicitWidth * 24 / implicitHeight) : 0
                    source: WindowFrame.logoUrl
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                }

                Text {
                    objectName: "roomTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: text.length > 0
                    width: Math.max(0, titleArea.width - 8 - (logo.width > 0 ? logo.width + 8 : 0) - 8)
                    text: RoomTitle.title
                    color: WindowFrame.darkFrame ? "#FFFFFF" : "#1F1F1F"
                    font.family: Fonts.condensed
                    font.pixelSize: 14
                    // Left aligned whatever the title's script: the frame never mirrors.
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
            }

            MouseArea {
                id: dragArea
                property bool moving: false
                anchors.fill: parent
                onPressed: moving = false
                onPositionChanged: {
                    if (pressed && !moving) {
                        moving = true
                        WindowFrame.startMove(bar.window)
                    }
                }
            }
        }

        WindowButton {
            objectName: "minimizeButton"
            iconSource: Assets.url("assets/images/window_minimize.svg")
            iconSize: 16
            onActivated: WindowFrame.minimize(bar.window)
        }

        WindowButton {
            objectName: "maximizeButton"
            iconSource: Assets.url("assets/images/window_maximize.svg")
            onActivated: WindowFrame.toggleMaximized(bar.window)
        }

        WindowButton {
            objectName: "closeButton"
            iconSource: Assets.url("assets/images/window_close.svg")
            closeButton: true
            onActivated: WindowFrame.close(bar.window)
        }
    }
}
