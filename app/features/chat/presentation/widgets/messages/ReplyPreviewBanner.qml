import QtQuick

// The compact card of the message a reply quotes: the sender's name and a one-line summary in
// the quoted message's own style, on a card with an accent strip on its start side.
Item {
    id: banner

    required property var reply
    property real cornerRadius: 14
    property real bottomMargin: 6
    // With a close control (the banner above the composer); the bubbles show none.
    property bool closable: false

    signal closeRequested()

    objectName: "replyPreviewBanner"
    implicitHeight: card.height + banner.bottomMargin
    height: implicitHeight

    Rectangle {
        id: card
        width: banner.width
        height: column.implicitHeight + 16
        radius: banner.cornerRadius
        color: banner.reply.background
        clip: true

        Rectangle {
            width: 3.5
            height: parent.height
            color: banner.reply.accent
            anchors.right: parent.right
        }
        Column {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: banner.closable ? closeControl.width + 8 : 10
            anchors.rightMargin: 10
            anchors.topMargin: 8
            spacing: 2
            Text {
                objectName: "replyTitle"
                width: parent.width
                text: banner.reply.title
                textFormat: Text.PlainText
                color: banner.reply.titleColor
                font.pixelSize: 15
                font.bold: true
                lineHeight: 1.15
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignRight
                maximumLineCount: 1
            }
            Text {
                objectName: "replySummary"
                width: parent.width
                text: banner.reply.summaryHtml
                textFormat: Text.RichText
                color: banner.reply.color
                font.pixelSize: Math.round(banner.reply.fontSize)
                font.bold: banner.reply.bold
                font.italic: banner.reply.italic
                font.underline: banner.reply.underline
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignRight
            }
        }
        Item {
            id: closeControl
            objectName: "replyCancel"
            visible: banner.closable
            width: 26
            height: 26
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: closeTap.pressed ? Qt.rgba(0, 0, 0, 0.12) : "transparent"
            }
            Text {
                anchors.centerIn: parent
                text: "✕"
                color: banner.reply.secondary
                font.pixelSize: 16
            }
            TapHandler {
                id: closeTap
                enabled: banner.closable
                onTapped: banner.closeRequested()
            }
        }
    }
}
