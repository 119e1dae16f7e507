import QtQuick
import QtQuick.Controls.Basic
import Morvex.Localization
import Morvex.Welcome

// The terms agreement: the safety notice and the server's terms over the terms picture, with
// Agree and Refuse at the foot. Opened view-only from the settings page: a title bar, no buttons.
Item {
    id: root
    objectName: "termsAgreementPage"

    property bool viewOnly: false

    TermsAgreementViewModel {
        id: vm
        objectName: "termsAgreementViewModel"
        viewOnly: root.viewOnly
    }

    Component.onCompleted: vm.start()

    // The page keeps its own layout; the texts set their direction paragraph by paragraph.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        color: "#FAFAFA"
    }

    Rectangle {
        id: titleBar
        objectName: "termsTitleBar"
        visible: vm.viewOnly
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: visible ? 56 : 0
        color: "white"
        z: 2

        BackArrow {
            objectName: "termsBack"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            color: "#1F1F1F"
            onClicked: vm.back()
        }

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 64
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: vm.title
            textFormat: Text.PlainText
            color: "#1F1F1F"
            horizontalAlignment: Text.AlignLeft
            font.pixelSize: 20
            font.bold: true
            elide: Text.ElideRight
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: "#1F000000"
        }
    }

    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        clip: true

        Image {
            objectName: "termsBackground"
            anchors.fill: parent
            source: vm.backgroundImage
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }

        Flickable {
            id: scroller
            objectName: "termsScroller"
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.height + 50 + (vm.viewOnly ? 14 : 100)
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: column
                x: 14
                y: 50
                width: scroller.width - 28
                spacing: 0

                Rectangle {
                    objectName: "termsNotice"
                    width: parent.width
                    height: notice.implicitHeight + 24
                    radius: 8
                    color: "#FFFFFF"

                    Text {
                        id: notice
                        objectName: "termsNoticeText"
                        x: 12
                        y: 12
                        width: parent.width - 24
                        textFormat: Text.RichText
                        text: vm.noticeHtml
                        color: "#000000"
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                    }
                }

                // 16 below the notice box and 10 above the terms.
                Item {
                    width: 1
                    height: 26
                }

                Text {
                    objectName: "termsText"
                    width: parent.width
                    textFormat: Text.RichText
                    text: vm.termsHtml
                    color: "#000000"
                    font.family: "Roboto"
                    font.pixelSize: 14
                    font.bold: true
                    wrapMode: Text.Wrap
                    onLinkActivated: (link) => vm.openLink(link)

                    HoverHandler {
                        cursorShape: parent.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
                    }
                }
            }
        }

        Rectangle {
            objectName: "termsButtonBar"
            visible: !vm.viewOnly
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            height: 68
            color: "#99000000"

            Row {
                anchors.centerIn: parent
                spacing: 20

                TermsButton {
                    objectName: "termsAgree"
                    text: Loc.tr("Agree", Loc.revision)
                    fill: "#43A047"
                    onClicked: vm.agree()
                }

                TermsButton {
                    objectName: "termsRefuse"
                    text: Loc.tr("Refuse", Loc.revision)
                    fill: "#E53935"
                    onClicked: vm.refuse()
                }
            }
        }
    }
}
