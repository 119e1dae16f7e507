import QtQuick
import QtQuick.Controls.Basic
import Morvex.Widgets

// One password row of the entry dialog: the clear button and a hidden-text field.
Rectangle {
    id: root

    property alias field: field
    property string hint: ""
    // Right to left with the text at the end (file and meeting passwords).
    property bool rightToLeft: false

    signal edited(string text)
    signal cleared()

    height: 40
    color: "white"
    border.width: 1
    border.color: "#E0E0E0"

    Row {
        anchors.fill: parent
        anchors.margins: 1

        Item {
            id: clear
            objectName: root.objectName + "Clear"
            width: 38
            height: parent.height

            Image {
                anchors.fill: parent
                anchors.margins: 8
                source: "images/clear.svg"
                sourceSize.width: 22
                sourceSize.height: 22
                fillMode: Image.PreserveAspectFit
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    field.clear()
                    root.cleared()
                }
            }
        }

        TextField {
            id: field
            objectName: root.objectName + "Field"
            width: parent.width - clear.width
            height: parent.height
            echoMode: TextInput.Password
            passwordCharacter: "•"
            font.pixelSize: 14
            font.family: Fonts.roboto
            leftPadding: 10
            placeholderText: root.hint
            placeholderTextColor: Qt.rgba(0.62, 0.62, 0.62, 0.8)
            LayoutMirroring.enabled: root.rightToLeft
            horizontalAlignment: root.rightToLeft ? TextInput.AlignRight : TextInput.AlignLeft
            inputMethodHints: Qt.ImhHiddenText | Qt.ImhNoPredictiveText
            background: null
            onTextEdited: root.edited(text)
            // A caret left just before the last character goes to the end.
            onPressed: if (selectionStart === selectionEnd && cursorPosition === length - 1) cursorPosition = length
        }
    }
}
