import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Morvex.Welcome

// The about page: the server's terms under a bar in the server's main colours with its logo.
Item {
    id: root
    objectName: "termsPage"

    TermsPageViewModel {
        id: vm
        objectName: "termsPageViewModel"
    }

    Component.onCompleted: vm.start()

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        color: vm.bottomColor
    }

    Item {
        id: bar
        objectName: "termsPageBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 45 + 6
        clip: true

        // A sweep around the bar's left-centre point from the bottom colour to the top colour.
        Shape {
            anchors.fill: parent

            ShapePath {
                strokeWidth: -1
                fillGradient: ConicalGradient {
                    centerX: 0
                    centerY: bar.height / 2
                    angle: 0
                    GradientStop { position: 0; color: vm.topColor }
                    GradientStop { position: 1; color: vm.bottomColor }
                }
                startX: 0; startY: 0
                PathLine { x: bar.width; y: 0 }
                PathLine { x: bar.width; y: bar.height }
                PathLine { x: 0; y: bar.height }
                PathLine { x: 0; y: 0 }
            }
        }

        BackArrow {
            id: back
            objectName: "termsPageBack"
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            color: "white"
            onClicked: vm.back()
        }

        Image {
            objectName: "termsPageLogo"
            anchors.left: back.right
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            height: 45
            source: vm.logoImage
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
    }

    Item {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        clip: true

        Image {
            anchors.fill: parent
            source: vm.backgroundImage
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }

        Flickable {
            id: scroller
            anchors.fill: parent
            visible: vm.hasTerms
            contentWidth: width
            contentHeight: terms.implicitHeight + 28
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Text {
                id: terms
                objectName: "termsPageText"
                x: 14
                y: 14
                width: scroller.width - 28
                textFormat: Text.RichText
                text: vm.termsHtml
                color: "#000000"
                font.pixelSize: 19
                font.bold: true
                wrapMode: Text.Wrap
                onLinkActivated: (link) => vm.openLink(link)
            }
        }
    }
}
