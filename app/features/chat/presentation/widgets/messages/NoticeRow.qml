pragma ComponentBehavior: Bound

import QtQuick
import Morvex.ChatControllers

// A room notice (GetInAndGetOut): the flat legacy strip of the default theme or the themed card;
// the welcome card is always themed. A tap may copy a line into the composer (decided in C++).
Item {
    id: notice

    required property var row
    property real paneWidth: 600

    signal tapped(var row)

    readonly property bool themed: notice.row.themed === true
    readonly property bool broadcast: notice.row.broadcast === true
    readonly property bool wide: notice.row.wide === true
    readonly property real cardLimit: notice.broadcast ? notice.paneWidth * (notice.paneWidth > 700 ? 0.72 : 0.92)
                                                       : notice.paneWidth * (notice.paneWidth > 700 ? 0.56 : 0.82)
    readonly property real textLimit: notice.cardLimit > 96 ? notice.cardLimit - 72 : notice.cardLimit

    objectName: "noticeRow"
    width: notice.paneWidth
    height: notice.layout ? notice.layout.height : 0
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    TapHandler { onTapped: notice.tapped(notice.row) }

    // Only the layout the theme asks for is built, at once (see MessageBubble): the other one would
    // lay out its text and be walked at every frame without being drawn.
    property Item layout: null
    property bool layoutThemed: false
    function buildLayout(): void {
        if (notice.layout && notice.layoutThemed === notice.themed)
            return
        if (notice.layout) {
            notice.layout.visible = false
            notice.layout.destroy()
        }
        notice.layoutThemed = notice.themed
        notice.layout = (notice.themed ? themedLayout : legacyLayout).createObject(notice) as Item
    }
    onThemedChanged: notice.buildLayout()
    Component.onCompleted: notice.buildLayout()

    // A broadcast's picture; other notices have none, and build none.
    component BroadcastSlot: Item {
        id: slot
        objectName: "broadcastSlot"
        property bool active: false
        property url imageUrl
        property real maxWidth: 0
        property real maxHeight: 0
        property Item image: null
        visible: slot.image !== null
        implicitWidth: slot.image ? slot.image.implicitWidth : 0
        implicitHeight: slot.image ? slot.image.implicitHeight : 0
        width: slot.implicitWidth
        height: slot.implicitHeight
        function build(): void {
            if (slot.active && !slot.image) {
                slot.image = imageComponent.createObject(slot) as Item
            } else if (!slot.active && slot.image) {
                slot.image.visible = false
                slot.image.destroy()
                slot.image = null
            }
        }
        onActiveChanged: slot.build()
        Component.onCompleted: slot.build()
        Component {
            id: imageComponent
            BroadcastImage {
                anchors.fill: parent
                source: slot.imageUrl
                maxWidth: slot.maxWidth
                maxHeight: slot.maxHeight
            }
        }
    }

    // ---- legacy strip ----
    Component {
        id: legacyLayout
        Rectangle {
            id: legacy
            objectName: "legacyNotice"
            width: notice.width
            height: Math.max(legacyRow.height, 24) + (notice.broadcast ? 20 : 10)
            color: notice.row.legacyBackground

            Rectangle { width: parent.width; height: 1; color: "black" }
            Rectangle { width: 3.2; height: parent.height; color: notice.row.stripColor }

            Text {
                id: legacyTime
                visible: String(notice.row.time) !== ""
                text: notice.row.time
                textFormat: Text.PlainText
                color: "#666666"
                font.pixelSize: 12
                font.weight: 600
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
            }
            Row {
                id: legacyRow
                layoutDirection: Qt.RightToLeft
                spacing: 4
                anchors.horizontalCenter: parent.horizontalCenter
                y: notice.row.topAligned ? (notice.broadcast ? 10 : 5) : (legacy.height - height) / 2
                Image {
                    visible: String(notice.row.icon) !== ""
                    source: notice.row.icon
                    height: notice.broadcast ? 58 : (notice.wide ? 35 : 17)
                    width: visible ? height : 0
                    fillMode: Image.PreserveAspectFit
                }
                Column {
                    spacing: 4
                    width: Math.min(implicitWidth, notice.width - 140)
                    Text {
                        id: legacyLine
                        objectName: "noticeText"
                        visible: !notice.wide
                        width: Math.min(implicitWidth, notice.width - 140)
                        text: notice.row.leadingText + " " + notice.row.mainText + " "
                        textFormat: Text.PlainText
                        color: "black"
                        font.pixelSize: 13
                        font.weight: 300
                        wrapMode: Text.Wrap
                        maximumLineCount: 10
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignHCenter
                    }
                    Text {
                        visible: notice.broadcast && String(notice.row.broadcastName) !== ""
                        width: Math.min(implicitWidth, notice.width - 140)
                        text: " " + notice.row.broadcastName + " "
                        textFormat: Text.PlainText
                        color: "red"
                        font.pixelSize: 19
                        font.weight: 800
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }
                    Text {
                        objectName: "noticeBody"
                        visible: notice.wide && String(notice.row.mainText).trim() !== ""
                        width: Math.min(implicitWidth, notice.width - 140)
                        text: " " + notice.row.mainText + " "
                        textFormat: Text.PlainText
                        color: "black"
                        font.pixelSize: notice.broadcast ? 19 : 15
                        font.weight: 700
                        lineHeight: notice.broadcast ? 1.3 : 1.2
                        wrapMode: Text.Wrap
                        maximumLineCount: notice.broadcast ? 100000 : 10
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignHCenter
                    }
                    BroadcastSlot {
                        active: notice.broadcast
                        imageUrl: notice.broadcast ? notice.row.imageUrl : ""
                        maxWidth: notice.paneWidth * 0.86
                        maxHeight: 300
                    }
                }
            }
        }
    }

    // ---- themed card ----
    Component {
        id: themedLayout
        Item {
            width: notice.width
            height: themedCard.height + (notice.broadcast ? 12 : 8)
            Rectangle {
                id: themedCard
                objectName: "themedNotice"
                y: notice.broadcast ? 6 : 4
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(notice.cardLimit, themedColumn.implicitWidth + (notice.broadcast ? 32 : 24))
                height: themedColumn.implicitHeight + (notice.broadcast ? 24 : 16)
                radius: notice.broadcast ? 20 : 18
                color: notice.row.cardColor
                border.width: 1
                border.color: notice.row.cardBorder

                Rectangle {
                    z: -1
                    anchors.fill: parent
                    anchors.topMargin: 3
                    anchors.bottomMargin: -3
                    radius: parent.radius
                    color: notice.row.shadowColor
                    opacity: 0.35
                }
                Column {
                    id: themedColumn
                    anchors.centerIn: parent
                    spacing: notice.broadcast ? 8 : 6
                    Row {
                        layoutDirection: Qt.RightToLeft
                        spacing: notice.broadcast ? 12 : 8
                        anchors.horizontalCenter: parent.horizontalCenter
                        Image {
                            visible: String(notice.row.icon) !== ""
                            source: notice.row.icon
                            height: notice.broadcast ? 44 : (notice.wide ? 20 : 16)
                            width: visible ? height : 0
                            fillMode: Image.PreserveAspectFit
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            objectName: "themedNoticeText"
                            width: Math.min(implicitWidth, notice.textLimit)
                            textFormat: Text.RichText
                            text: notice.row.themedHtml
                            color: "black"
                            font.pixelSize: notice.broadcast ? 18 : (notice.wide ? 14 : 13)
                            font.weight: 700
                            lineHeight: notice.broadcast ? 1.32 : 1.25
                            wrapMode: Text.Wrap
                            maximumLineCount: notice.broadcast ? 100000 : 10
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignHCenter
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    BroadcastSlot {
                        anchors.horizontalCenter: parent.horizontalCenter
                        active: notice.broadcast
                        imageUrl: notice.broadcast ? notice.row.imageUrl : ""
                        maxWidth: notice.cardLimit - 32
                        maxHeight: 320
                    }
                }
            }
        }
    }
}
