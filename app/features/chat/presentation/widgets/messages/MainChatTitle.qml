import QtQuick

// The room's welcome text, the first card of the public list.
Item {
    id: title

    required property var row
    property real paneWidth: 600

    objectName: "mainChatTitle"
    width: title.paneWidth
    height: card.height + 20

    Rectangle {
        id: card
        y: 10
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(title.paneWidth * (title.paneWidth > 700 ? 0.76 : 0.88), label.implicitWidth + 36)
        height: label.height + 32
        radius: 24
        color: Qt.rgba(1, 1, 1, 0.97)
        border.width: 1
        border.color: title.row.cardBorder
        Rectangle {
            z: -1
            anchors.fill: parent
            anchors.topMargin: 4
            anchors.bottomMargin: -4
            radius: parent.radius
            color: title.row.shadowColor
        }
        Text {
            id: label
            objectName: "mainChatTitleText"
            x: 18
            y: 16
            width: card.width - 36
            text: title.row.text
            textFormat: Text.PlainText
            color: title.row.color
            font.pixelSize: 15
            font.weight: 600
            lineHeight: 1.45
            wrapMode: Text.Wrap
            horizontalAlignment: title.row.align === "center" ? Text.AlignHCenter
                               : title.row.align === "left" ? Text.AlignLeft : Text.AlignRight
        }
    }
}
