pragma ComponentBehavior: Bound

import QtQuick
import Morvex.Widgets
import Morvex.Localization
import Morvex.ChatControllers
import Morvex.RoomComposer
import Morvex.VoiceNote

// The message composer under a chat page.
// Properties:
//   page (int)          0 for the public chat, any other value for the open private chat.
//   model (read-only)   the ComposerModel behind it (tests and the room window read it).
// Signals:
//   leaveConfirmed()    the user confirmed leaving the room from the exit button on the public page.
Item {
    id: root
    objectName: "composerBar"

    property int page: 0
    readonly property ComposerModel model: composer

    signal leaveConfirmed()

    implicitWidth: 600
    implicitHeight: bar.height + (emojiLoader.active ? emojiLoader.height : 0)

    ComposerModel {
        id: composer
        page: root.page
        onLeaveConfirmed: root.leaveConfirmed()
        onFocusRequested: field.forceActiveFocus()
        onFocusDropped: field.focus = false
        // Text sent, typed on another page's composer or put in by a menu: the caret goes to
        // its end so the next key stroke adds to it.
        onTextChanged: {
            if (field.text !== composer.text) {
                field.text = composer.text
                field.cursorPosition = field.length
            }
        }
    }

    VoiceNoteController {
        id: voiceNote
        page: root.page
    }

    // The floating cancel/send pair while a voice note records, over everything in the window.
    RecordingOverlay {
        objectName: "recordingOverlay"
        parent: root.Window.contentItem ? root.Window.contentItem : root
        visible: voiceNote.overlayShown
        controller: voiceNote
        anchorItem: root
    }

    Loader {
        id: emojiLoader
        objectName: "composerEmojiPanel"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bar.top
        height: 290
        active: composer.emojiShown
        sourceComponent: EmojiBottomSheet {
            textInput: field
            onUserIsTyping: composer.edit(field.text)
        }
    }

    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.max(50, inputBox.height + 12)
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(composer.background2.r, composer.background2.g, composer.background2.b, 1) }
            GradientStop { position: 1; color: Qt.rgba(composer.background1.r, composer.background1.g, composer.background1.b, 1) }
        }

        Row {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 8

            IconToolButton {
                id: emojiButton
                objectName: "composerEmoji"
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                source: Qt.resolvedUrl(composer.emojiEnabled ? "icons/emoji.svg" : "icons/emoji_disabled.svg")
                iconSize: 28
                onClicked: composer.toggleEmoji()
            }

            IconToolButton {
                id: shareButton
                objectName: "composerShare"
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                // The picture follows the page's rule; a private page's tap is answered anyway.
                source: Qt.resolvedUrl(composer.emojiEnabled ? "icons/share_image.svg" : "icons/upload_disabled.svg")
                iconSize: 26
                onClicked: composer.share()
            }

            Rectangle {
                id: inputBox
                anchors.verticalCenter: parent.verticalCenter
                width: row.width - emojiButton.width - shareButton.width - sendButton.width - exitButton.width - 4 * row.spacing
                       - (voiceButton.visible ? voiceButton.width + row.spacing : 0)
                height: Math.min(90, Math.max(35, Math.max(field.contentHeight, hint.implicitHeight) + field.topPadding + field.bottomPadding))
                radius: 6
                color: composer.canWrite ? "white" : "#bdbdbd"

                // The field scrolls inside the box once its text is taller than the box.
                Flickable {
                    id: fieldView
                    anchors.fill: parent
                    clip: true
                    contentWidth: width
                    contentHeight: field.height
                    boundsBehavior: Flickable.StopAtBounds
                    interactive: contentHeight > height

                    // A press below a short text is a press on the field too.
                    TapHandler {
                        enabled: field.enabled
                        onPressedChanged: {
                            if (pressed) {
                                composer.fieldTapped()
                                field.forceActiveFocus()
                            }
                        }
                    }

                    function keepInSight(r: rect): void {
                        if (fieldView.contentY >= r.y)
                            fieldView.contentY = r.y
                        else if (fieldView.contentY + fieldView.height <= r.y + r.height)
                            fieldView.contentY = r.y + r.height - fieldView.height
                    }

                    TextEdit {
                        id: field
                        objectName: "composerField"
                        property string placeholderText: "  " + Loc.tr("WriteMsg", Loc.revision)
                        width: fieldView.width
                        enabled: composer.canWrite
                        wrapMode: TextEdit.Wrap
                        font.pixelSize: 14
                        font.family: "Noto Sans Arabic, Roboto, Noto Color Emoji"
                        color: composer.textColor
                        selectionColor: "#0066ff"
                        selectedTextColor: "white"
                        selectByMouse: true
                        padding: 6
                        leftPadding: 10
                        text: composer.text
                        onTextChanged: composer.edit(text)
                        onCursorRectangleChanged: fieldView.keepInSight(cursorRectangle)
                        Keys.onPressed: (event) => { event.accepted = composer.keyPressed(event.key, event.modifiers) }

                        TapHandler {
                            onPressedChanged: if (pressed) composer.fieldTapped()
                        }
                        Text {
                            id: hint
                            x: field.leftPadding
                            y: field.topPadding
                            width: field.width - field.leftPadding - field.rightPadding
                            height: field.height - field.topPadding - field.bottomPadding
                            visible: field.length === 0 && field.preeditText.length === 0
                            text: field.placeholderText
                            textFormat: Text.PlainText
                            font: field.font
                            color: Qt.rgba(0.5, 0.5, 0.5, 0.8)
                            verticalAlignment: field.verticalAlignment
                            horizontalAlignment: field.horizontalAlignment
                            elide: Text.ElideRight
                        }
                    }
                }
            }

            VoiceNoteButton {
                id: voiceButton
                anchors.verticalCenter: parent.verticalCenter
                width: implicitWidth
                controller: voiceNote
            }

            IconToolButton {
                id: sendButton
                objectName: "composerSend"
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                enabled: composer.canWrite
                source: Qt.resolvedUrl(composer.canWrite ? "icons/send.svg" : "icons/send_disabled.svg")
                iconSize: 27
                onClicked: composer.send()
            }

            IconToolButton {
                id: exitButton
                objectName: "composerExit"
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                source: Qt.resolvedUrl("icons/exit.svg")
                iconSize: 32
                onClicked: composer.exit(Qt.size(root.Window.width, root.Window.height))
            }
        }
    }
}
