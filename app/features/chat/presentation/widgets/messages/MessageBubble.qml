pragma ComponentBehavior: Bound

import QtQuick
import Morvex.Widgets
import Morvex.VoicePlayer

// One chat message (MsgController / MsgShape): the plain layout of the default theme or the
// decorated card of the other themes. Every value comes ready from RoomMessagesModel's row.
Item {
    id: bubble

    required property var row
    property real paneWidth: 600

    signal contentMenuRequested(var row, point position)
    signal senderMenuRequested(var row, point position)
    signal linkActivated(string link)

    readonly property bool ltr: bubble.row.leftToRight === true
    readonly property bool decorated: bubble.row.decorated === true
    readonly property bool isHidden: bubble.row.hidden === true
    readonly property real widthLimit: bubble.paneWidth * 0.55

    objectName: "messageBubble"
    width: bubble.paneWidth
    height: bubble.isHidden || !bubble.layout ? 0 : bubble.layout.height
    visible: !bubble.isHidden
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    // ---- shared pieces ----
    component HeadBar: Row {
        id: headBar
        required property var data_
        spacing: 4
        layoutDirection: headBar.data_.leftToRight ? Qt.LeftToRight : Qt.RightToLeft
        Rectangle {
            visible: String(headBar.data_.gameNumber) !== ""
            radius: 15
            color: headBar.data_.gameNumberColor
            width: chip.implicitWidth + 6
            height: chip.implicitHeight + 2
            anchors.verticalCenter: parent.verticalCenter
            Text {
                id: chip
                anchors.centerIn: parent
                text: headBar.data_.gameNumber
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 12
                font.weight: 600
            }
        }
        Text {
            objectName: "senderName"
            text: headBar.data_.name
            textFormat: Text.PlainText
            color: headBar.data_.textColor
            font.pixelSize: 14
            font.weight: 600
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
        }
    }

    component Content: Item {
        id: content
        required property var data_
        property real maxWidth: 300
        property real paneWidth: 600
        signal menu(point position)
        signal link(string link)
        implicitWidth: Math.min(content.maxWidth, loaderWidth())
        implicitHeight: messageText.visible ? messageText.height : media.implicitHeight
        function loaderWidth(): real {
            return messageText.visible ? messageText.implicitWidth : media.implicitWidth
        }
        Text {
            id: messageText
            objectName: "messageText"
            visible: content.data_.contentKind === "text"
            width: Math.min(content.maxWidth, implicitWidth)
            // A message with nothing rich comes as one plain run with its style.
            readonly property bool plainRun: content.data_.plainText !== undefined
            text: messageText.plainRun ? content.data_.plainText : (content.data_.html !== undefined ? content.data_.html : "")
            textFormat: messageText.plainRun ? Text.PlainText : Text.RichText
            color: messageText.plainRun && content.data_.plainColor !== "" ? content.data_.plainColor : "black"
            font.bold: messageText.plainRun && content.data_.plainBold
            font.italic: messageText.plainRun && content.data_.plainItalic
            font.underline: messageText.plainRun && content.data_.plainUnderline
            Binding on font.pixelSize {
                when: messageText.plainRun
                value: content.data_.plainSize
                restoreMode: Binding.RestoreBindingOrValue
            }
            wrapMode: Text.Wrap
            maximumLineCount: content.data_.maxLines > 0 ? content.data_.maxLines : 1000
            elide: Text.ElideRight
            horizontalAlignment: content.data_.leftToRight ? Text.AlignLeft : Text.AlignRight
            anchors.left: content.data_.leftToRight ? parent.left : undefined
            anchors.right: content.data_.leftToRight ? undefined : parent.right
            onLinkActivated: (link) => content.link(link)
        }
        // Pictures, voice notes and the empty-picture line are rare: only a row that shows one
        // builds it, so that the common text row stays small (every item of a row is walked at
        // every frame the window draws).
        Item {
            id: media
            readonly property string kind: content.data_.contentKind
            property Item part: null
            property string partKind: ""
            visible: media.part !== null
            implicitWidth: media.part ? media.part.width : 0
            implicitHeight: media.part ? media.part.height : 0
            width: media.implicitWidth
            height: media.implicitHeight
            anchors.left: content.data_.leftToRight ? parent.left : undefined
            anchors.right: content.data_.leftToRight ? undefined : parent.right
            function build(): void {
                const wanted = media.kind === "image" || media.kind === "voice" || media.kind === "emptyImage" ? media.kind : ""
                if (wanted === media.partKind)
                    return
                if (media.part) {
                    media.part.visible = false
                    media.part.destroy()
                    media.part = null
                }
                media.partKind = wanted
                if (wanted !== "")
                    media.part = (wanted === "image" ? pictureComponent
                                  : wanted === "voice" ? voiceComponent : emptyComponent).createObject(media) as Item
            }
            onKindChanged: media.build()
            Component.onCompleted: media.build()
        }
        Component {
            id: pictureComponent
            Item {
                width: Math.max(160, content.paneWidth * 0.8 - 400)
                height: image.status === Image.Ready ? image.paintedHeight : 300
                Image {
                    id: image
                    objectName: "messageImage"
                    width: parent.width
                    source: content.data_.imageUrl
                    asynchronous: true
                    fillMode: Image.PreserveAspectFit
                    opacity: status === Image.Ready ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 400 } }
                }
                Spinner {
                    color: "#757575"
                    anchors.centerIn: parent
                    visible: image.status === Image.Loading
                }
            }
        }
        Component {
            id: voiceComponent
            VoiceMessagePlayer {
                objectName: "messageVoice"
                audioUrl: content.data_.voiceUrl
                color: content.data_.gameNumberColor
            }
        }
        Component {
            id: emptyComponent
            Text {
                text: "msg is empty"
                color: "#444444"
                font.pixelSize: 14
            }
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: (mouse) => content.menu(content.mapToItem(null, mouse.x, mouse.y))
        }
    }

    component Avatar: Item {
        id: avatar
        required property string source
        required property bool muted
        property real side: 36
        property real muteHeight: 14
        width: avatar.side
        height: avatar.side
        Image {
            id: avatarImage
            anchors.fill: parent
            source: avatar.source
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
        }
        Image {
            visible: avatar.muted
            source: avatar.muted ? Assets.url("assets/images/microphone-mute.png") : ""
            height: avatar.muteHeight
            fillMode: Image.PreserveAspectFit
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: -5
            anchors.bottomMargin: -5
        }
    }

    // Only the layout the theme asks for is built; the row's other layout would be walked at
    // every frame without ever being drawn. Built at once rather than through a loader: a row
    // made while the list fills its margins would wait for a loader's item with no height, and
    // the list would make row after row to fill the gap.
    property Item layout: null
    property bool layoutDecorated: false
    function buildLayout(): void {
        if (bubble.layout && bubble.layoutDecorated === bubble.decorated)
            return
        if (bubble.layout) {
            bubble.layout.visible = false
            bubble.layout.destroy()
        }
        bubble.layoutDecorated = bubble.decorated
        bubble.layout = (bubble.decorated ? decoratedLayout : plainLayout).createObject(bubble) as Item
    }
    onDecoratedChanged: bubble.buildLayout()
    Component.onCompleted: bubble.buildLayout()

    // ---- plain layout ----
    Component {
        id: plainLayout
        Column {
            id: plain
            width: bubble.width

            // The quoted message is a bubble of its own, drawn above this one. The row it shows
            // follows this row (a reused delegate or a replaced row brings another quote), and it
            // takes no height without one.
            Loader {
                id: quoted
                objectName: "quotedSlot"
                active: bubble.row.quoted !== undefined
                width: bubble.width - 20
                height: quoted.active && quoted.item ? (quoted.item as Item).height : 0
                x: bubble.ltr ? 20 : 0
                onActiveChanged: quoted.load()
                Component.onCompleted: quoted.load()
                function load(): void {
                    if (quoted.active)
                        quoted.setSource("MessageBubble.qml", { row: bubble.row.quoted, paneWidth: quoted.width })
                }
                Binding {
                    target: quoted.item
                    property: "row"
                    value: bubble.row.quoted
                    when: quoted.active && quoted.item !== null && bubble.row.quoted !== undefined
                }
            }

            Rectangle {
                id: strip
                objectName: "plainBubble"
                width: bubble.width
                height: Math.max(45, header.height + plainContent.implicitHeight + 10)
                color: "white"

                Rectangle {
                    id: header
                    height: 19
                    color: Qt.rgba(240 / 255, 240 / 255, 240 / 255, 1)
                    anchors.top: parent.top
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: bubble.ltr ? 46 : 0
                    anchors.rightMargin: bubble.ltr ? 0 : 46
                    Row {
                        anchors.fill: parent
                        anchors.leftMargin: 4
                        anchors.rightMargin: 4
                        layoutDirection: bubble.ltr ? Qt.LeftToRight : Qt.RightToLeft
                        spacing: 4
                        HeadBar {
                            data_: bubble.row
                            height: parent.height
                            TapHandler {
                                acceptedButtons: Qt.RightButton
                                onTapped: (point) => bubble.senderMenuRequested(bubble.row, point.scenePosition)
                            }
                        }
                        Image {
                            visible: String(bubble.row.shield) !== ""
                            source: bubble.row.shield
                            height: 31
                            width: visible ? implicitWidth * (31 / Math.max(1, implicitHeight)) : 0
                            fillMode: Image.PreserveAspectFit
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    Text {
                        text: bubble.row.time
                        textFormat: Text.PlainText
                        color: "#666666"
                        font.pixelSize: 12
                        font.weight: 600
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.right: bubble.ltr ? parent.right : undefined
                        anchors.left: bubble.ltr ? undefined : parent.left
                        anchors.leftMargin: 6
                        anchors.rightMargin: 6
                    }
                }

                Avatar {
                    source: bubble.row.avatar
                    muted: bubble.row.muted === true
                    x: bubble.ltr ? 5 : strip.width - width - 5
                    y: 4
                }

                Content {
                    id: plainContent
                    data_: bubble.row
                    paneWidth: bubble.paneWidth
                    maxWidth: bubble.width - 46 - 15
                    width: maxWidth
                    x: bubble.ltr ? 46 : 15
                    y: header.height + 5
                    onMenu: (p) => bubble.contentMenuRequested(bubble.row, p)
                    onLink: (l) => bubble.linkActivated(l)
                }
            }
        }
    }

    // ---- decorated layout ----
    Component {
        id: decoratedLayout
        Item {
            width: bubble.width
            height: card.height + 8
            Rectangle {
                id: card
                objectName: "decoratedBubble"
                y: 4
                x: bubble.ltr ? 2.2 : bubble.width - width - 2.2
                width: Math.min(bubble.widthLimit, Math.max(22 + cardHeadBar.implicitWidth + cardShield.width + cardTime.implicitWidth + 48,
                                                            cardContent.implicitWidth + 24, bubble.row.reply !== undefined ? 220 : 0))
                height: cardHeader.height + cardBody.height
                radius: 16
                color: Qt.rgba(1, 1, 1, 0.96)

                Rectangle {
                    id: cardHeaderBg
                    width: parent.width
                    height: 30
                    radius: 16
                    color: bubble.row.headerColor
                    Rectangle {
                        width: parent.width
                        height: 16
                        anchors.bottom: parent.bottom
                        color: parent.color
                    }
                }
                Row {
                    id: cardHeader
                    height: 30
                    x: 8
                    width: card.width - 16
                    spacing: 6
                    layoutDirection: bubble.ltr ? Qt.LeftToRight : Qt.RightToLeft
                    Avatar {
                        source: bubble.row.avatar
                        muted: bubble.row.muted === true
                        side: 22
                        muteHeight: 12
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    HeadBar {
                        id: cardHeadBar
                        data_: bubble.row
                        height: parent.height
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: (point) => bubble.senderMenuRequested(bubble.row, point.scenePosition)
                        }
                    }
                    Image {
                        id: cardShield
                        visible: String(bubble.row.shield) !== ""
                        source: bubble.row.shield
                        height: 24
                        width: visible ? implicitWidth * (24 / Math.max(1, implicitHeight)) : 0
                        fillMode: Image.PreserveAspectFit
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Item {
                        width: Math.max(8, cardHeader.width - 22 - cardHeadBar.width - cardShield.width - cardTime.implicitWidth - 24)
                        height: 1
                    }
                    Text {
                        id: cardTime
                        text: bubble.row.time
                        textFormat: Text.PlainText
                        color: "#666666"
                        font.pixelSize: 12
                        font.weight: 600
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Rectangle {
                    id: cardBodyBg
                    y: cardHeader.height
                    width: parent.width
                    height: cardBody.height
                    radius: 16
                    color: bubble.row.bodyColor
                    Rectangle {
                        width: parent.width
                        height: 16
                        color: parent.color
                    }
                }
                Column {
                    id: cardBody
                    y: cardHeader.height
                    x: 12
                    width: card.width - 24
                    topPadding: 6
                    bottomPadding: 8
                    spacing: 0
                    Loader {
                        id: replyBanner
                        objectName: "replyBannerSlot"
                        active: bubble.row.reply !== undefined
                        width: parent.width
                        height: replyBanner.active && replyBanner.item ? (replyBanner.item as Item).height : 0
                        onActiveChanged: replyBanner.load()
                        Component.onCompleted: replyBanner.load()
                        function load(): void {
                            if (replyBanner.active)
                                replyBanner.setSource("ReplyPreviewBanner.qml", { reply: bubble.row.reply })
                        }
                        Binding {
                            target: replyBanner.item
                            property: "reply"
                            value: bubble.row.reply
                            when: replyBanner.active && replyBanner.item !== null && bubble.row.reply !== undefined
                        }
                    }
                    Content {
                        id: cardContent
                        data_: bubble.row
                        paneWidth: bubble.paneWidth
                        maxWidth: bubble.widthLimit - 24
                        width: cardBody.width
                        onMenu: (p) => bubble.contentMenuRequested(bubble.row, p)
                        onLink: (l) => bubble.linkActivated(l)
                    }
                }
            }
        }
    }
}
