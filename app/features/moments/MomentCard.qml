pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Morvex.Moments
import Morvex.Widgets

// One moment: its owner, time and room, its text and pictures, likes, comments and views. Reports
// how much of it the viewport shows, so that the feed can count the view.
Rectangle {
    id: card
    objectName: "moment-" + momentId

    required property string momentId
    required property string ownerName
    required property string avatar
    required property string timeText
    required property string roomChip
    required property string momentText
    required property var images
    required property bool liked
    required property string likesText
    required property string commentsText
    required property string viewsText
    required property bool likeBusy
    required property var menuActions

    property MomentsFeedController feed
    property Item viewport: null
    property color color1
    property color color2
    signal commentsWanted()
    signal imageWanted(int index)
    signal menuChosen(string action)

    color: Qt.rgba(1, 1, 1, 0.92)
    radius: 14
    border.color: "#E2E8F0"
    implicitHeight: body.implicitHeight + 24

    function measure() {
        if (!viewport || height <= 0 || !visible)
            return
        const top = mapToItem(viewport, 0, 0).y
        const seen = Math.max(0, Math.min(viewport.height, top + height) - Math.max(0, top))
        feed.reportVisibility(momentId, seen / height)
    }
    Connections {
        target: card.viewport
        ignoreUnknownSignals: true
        function onContentYChanged() { card.measure() }
        function onHeightChanged() { card.measure() }
    }
    onHeightChanged: measure()
    onYChanged: measure()
    Component.onCompleted: measure()

    readonly property var menuLabels: ({
        "download": "تحميل الصورة", "edit": "تعديل اللحظة", "delete": "حذف اللحظة",
        "delete_warning": "حذف اللحظة وإرسال تحذير", "report": "إبلاغ"
    })

    ColumnLayout {
        id: body
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Rectangle {
                implicitWidth: 44
                implicitHeight: 44
                radius: 22
                color: Qt.rgba(card.color2.r, card.color2.g, card.color2.b, 0.25)
                clip: true
                Image {
                    anchors.fill: parent
                    source: card.avatar !== "" ? card.avatar : Assets.url("assets/images/thumbnail.jpg")
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    text: card.ownerName
                    textFormat: Text.PlainText
                    font.bold: true
                    elide: Text.ElideRight
                    color: "#0F172A"
                    Layout.fillWidth: true
                }
                RowLayout {
                    spacing: 6
                    Label { objectName: "momentTime"; text: card.timeText; textFormat: Text.PlainText; color: "#64748B"; font.pixelSize: 12 }
                    MomentRoomChip { name: card.roomChip; visible: card.roomChip !== ""; maxWidth: 160 }
                }
            }
            ToolButton {
                objectName: "momentMenuButton"
                icon.source: "icons/more.svg"
                icon.color: "transparent"
                onClicked: menu.popup()
                Menu {
                    id: menu
                    Repeater {
                        model: card.menuActions
                        MenuItem {
                            id: menuItem
                            required property string modelData
                            objectName: "momentMenu_" + modelData
                            text: card.menuLabels[modelData]
                            contentItem: Text { text: menuItem.text; textFormat: Text.PlainText; font: menuItem.font; color: menuItem.palette.windowText; verticalAlignment: Text.AlignVCenter }
                            onTriggered: card.menuChosen(modelData)
                        }
                    }
                }
            }
        }

        Label {
            objectName: "momentText"
            visible: card.momentText !== ""
            text: card.momentText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#0F172A"
            horizontalAlignment: Text.AlignRight
            // Right-aligned Arabic whatever the window's direction.
            LayoutMirroring.enabled: false
            Layout.fillWidth: true
        }

        MomentImage {
            objectName: "momentSingleImage"
            visible: card.images.length === 1
            Layout.fillWidth: true
            implicitHeight: 260
            source: card.images.length === 1 ? card.images[0] : ""
            TapHandler { onTapped: card.imageWanted(0) }
        }
        Grid {
            visible: card.images.length > 1
            columns: 2
            spacing: 8
            Repeater {
                model: card.images.length > 1 ? card.images : []
                MomentImage {
                    id: gridTile
                    required property string modelData
                    required property int index
                    objectName: "momentGridImage"
                    width: (card.width - 24 - 8) / 2
                    height: width
                    source: modelData
                    TapHandler { onTapped: card.imageWanted(gridTile.index) }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            MomentStatButton {
                objectName: "momentLike"
                iconSource: card.liked ? "icons/heart_filled.svg" : "icons/heart.svg"
                count: card.likesText
                label: "إعجاب"
                busy: card.likeBusy
                onTapped: card.feed.toggleLike(card.momentId)
            }
            MomentStatButton {
                objectName: "momentComments"
                iconSource: "icons/comment.svg"
                count: card.commentsText
                label: "تعليق"
                onTapped: card.commentsWanted()
            }
            Item { Layout.fillWidth: true }
            Image { source: "icons/eye.svg"; sourceSize.width: 18; sourceSize.height: 18 }
            Label { objectName: "momentViews"; text: card.viewsText; textFormat: Text.PlainText; color: "#64748B" }
        }
    }
}
