import QtQuick
import QtQuick.Controls.Basic
import Morvex.Widgets

// A hidden-text field of the room code change form; its value is not stored anywhere.
Rectangle {
    id: root

    property string hint: ""
    property alias text: field.text
    readonly property alias field: field

    implicitHeight: 40
    color: "white"
    border.width: 1
    border.color: "#E0E0E0"

    TextField {
        id: field
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        leftPadding: 10
        echoMode: TextInput.Password
        inputMethodHints: Qt.ImhHiddenText | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
        placeholderText: root.hint
        placeholderTextColor: Qt.rgba(0.62, 0.62, 0.62, 0.8)
        font.pixelSize: 14
        font.family: Fonts.roboto
        background: null
        // "next": Enter moves on to the following field.
        Keys.onReturnPressed: field.nextItemInFocusChain(true).forceActiveFocus()
    }
}
