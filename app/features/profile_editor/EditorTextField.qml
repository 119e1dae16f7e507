import QtQuick
import QtQuick.Controls.Basic

// A bold label over a filled white field with right-to-left text; two lines, five when multi-line.
// The text is the controller's: the field shows it and writes every edit back.
Column {
    id: field

    property string label: ""
    property string text: ""
    property color focusColor: "black"
    property bool multiline: false
    property bool secret: false
    signal edited(string text)

    spacing: 4

    Text {
        width: field.width
        text: field.label
        textFormat: Text.PlainText
        font.bold: true
        font.pixelSize: 13
        color: "#333333"
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
    }
    TextArea {
        id: input
        objectName: field.objectName + "Input"
        width: field.width
        height: (field.multiline ? 5 : 2) * 18 + topPadding + bottomPadding
        visible: !field.secret
        // A secret never sits in the plain field.
        text: field.secret ? "" : field.text
        wrapMode: TextEdit.Wrap
        font.pixelSize: 13
        horizontalAlignment: TextEdit.AlignRight
        LayoutMirroring.enabled: false
        background: Rectangle {
            color: "white"
            radius: 6
            border.width: input.activeFocus ? 2 : 1
            border.color: input.activeFocus ? field.focusColor : "#d0d0d0"
        }
        onTextChanged: if (!field.secret && text !== field.text) field.edited(text)
    }
    TextField {
        id: secretInput
        objectName: field.objectName + "Secret"
        width: field.width
        visible: field.secret
        text: field.secret ? field.text : ""
        echoMode: TextInput.Password
        font.pixelSize: 13
        horizontalAlignment: TextInput.AlignRight
        LayoutMirroring.enabled: false
        background: Rectangle {
            color: "white"
            radius: 6
            border.width: secretInput.activeFocus ? 2 : 1
            border.color: secretInput.activeFocus ? field.focusColor : "#d0d0d0"
        }
        onTextChanged: if (field.secret && text !== field.text) field.edited(text)
    }
}
