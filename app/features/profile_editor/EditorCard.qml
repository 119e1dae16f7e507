import QtQuick

// A white card with a bold title over its content.
Rectangle {
    id: card

    property string title: ""
    default property alias content: body.data

    width: parent ? parent.width : 380
    height: titleText.height + body.height + 30
    radius: 10
    color: "white"
    border.color: "#e0e0e0"

    Text {
        id: titleText
        x: 12
        y: 10
        width: card.width - 24
        text: card.title
        textFormat: Text.PlainText
        font.bold: true
        font.pixelSize: 15
        color: "#222222"
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.Wrap
    }
    Column {
        id: body
        x: 12
        y: titleText.y + titleText.height + 8
        width: card.width - 24
        spacing: 8
    }
}
