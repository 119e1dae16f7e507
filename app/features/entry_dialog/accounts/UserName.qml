pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Morvex.EntryAccounts
import Morvex.Widgets

// The name row of the entry dialog: the saved-accounts button, the name field and the icon button,
// with the invalid-name line under the box. Every change of the field goes through UserNameState.
Column {
    id: root

    // The password fields of the dialog, filled again when the saved-accounts list closes.
    required property T.TextField roomPasswordField
    required property T.TextField filePasswordField
    // The field's text when the row starts (the cached user name).
    property string initialText: ""
    // The entry icon button (UserIconsWidget) at the end of the row; the dialog makes it, so that
    // it lives in the dialog's own context, and the row only places it.
    property Item iconButton: null
    onIconButtonChanged: placeIconButton()
    function placeIconButton(): void {
        if (root.iconButton)
            root.iconButton.parent = icon
    }
    readonly property alias nameField: nameField
    readonly property alias state: nameState

    // The dialog takes the first name without a rebuild, and each new name with one.
    signal initialNameSynced(string name)
    signal nameEdited(string name)
    // The main Enter in the field: the dialog runs its enter action.
    signal enterPressed()
    // The saved-accounts list closed and the fields were refilled: the dialog refreshes.
    signal savedAccountsClosed()

    objectName: "userNameRow"
    spacing: 0

    UserNameState {
        id: nameState
        onRewriteRequested: (text, caret) => {
            nameField.text = text
            nameField.cursorPosition = caret
        }
        onInitialNameSynced: name => root.initialNameSynced(name)
        onNameChanged: name => root.nameEdited(name)
    }

    Rectangle {
        id: box
        x: 5
        width: root.width - 10
        height: 40
        color: "white"
        border.width: 1
        border.color: "#E0E0E0"

        Row {
            anchors.fill: parent
            anchors.leftMargin: 1
            anchors.rightMargin: 1

            SaveUser {
                id: saveUser
                height: parent.height
                nameField: nameField
                roomPasswordField: root.roomPasswordField
                filePasswordField: root.filePasswordField
                onClosed: root.savedAccountsClosed()
            }

            TextField {
                id: nameField
                property bool started: false
                objectName: "userNameField"
                width: parent.width - saveUser.width - icon.width
                height: parent.height
                font.pixelSize: 14
                font.family: Fonts.roboto
                placeholderText: "اسم المستخدم"
                placeholderTextColor: Qt.rgba(0.62, 0.62, 0.62, 0.8)
                horizontalAlignment: TextInput.AlignLeft
                background: null
                onTextChanged: if (started) nameState.textChanged(text, cursorPosition)
                Keys.onPressed: event => {
                    if (nameState.isSubmitKey(event.key, event.modifiers, event.isAutoRepeat)) {
                        event.accepted = true
                        root.enterPressed()
                    }
                }
                Component.onCompleted: {
                    text = root.initialText
                    started = true
                    nameState.start(text, cursorPosition)
                }
            }

            Item {
                id: icon
                height: parent.height
                width: root.iconButton ? root.iconButton.width : 0
                Component.onCompleted: root.placeIconButton()
            }
        }
    }

    Text {
        objectName: "invalidNameMessage"
        visible: nameState.message.length > 0
        width: root.width - 20
        x: 10
        bottomPadding: 4
        text: nameState.message
        textFormat: Text.PlainText
        color: "#D32F2F"
        font.pixelSize: 12
        font.weight: Font.Medium
        font.family: Fonts.roboto
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
    }
}
