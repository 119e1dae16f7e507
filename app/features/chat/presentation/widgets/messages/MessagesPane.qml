pragma ComponentBehavior: Bound

import QtQuick
import Qt.labs.qmlmodels
import Morvex.RoomMessages
import Morvex.Widgets
import Morvex.VoicePlayer

// The room's message list. chatKey "" shows the public chat; a private chat's key shows that
// chat (PrivateChatView adds its header). Rows come ready from RoomMessagesModel; one component
// per row kind; the sender, content and supervisor menus and the user-information dialog open
// from here.
Item {
    id: pane

    property alias chatKey: messages.chatKey
    property real bottomSpace: 0
    property alias model: messages
    property alias actions: actions
    readonly property alias list: list

    objectName: "messagesPane"

    // The list keeps to its end until the user moves it away (drag, wheel or scroll bar); a new
    // row brings it back. While it keeps to its end, a change of its height (another tab shown, a
    // strip shown or hidden above the composer) leaves the newest row whole.
    property bool keepsToEnd: true
    // The list makes its rows only once the pane has been in sight: a private tab never opened
    // keeps its messages (and takes new ones) without drawing any.
    property bool seen: false
    function noteSeen(): void {
        if (pane.visible)
            pane.seen = true
    }
    onVisibleChanged: pane.noteSeen()
    Component.onCompleted: pane.noteSeen()

    RoomMessagesModel {
        id: messages
        onScrollToEnd: {
            pane.keepsToEnd = true
            scrollTimer.start()
        }
    }
    // Scrolls once the list has laid out the new rows, at most once a frame: in a burst every
    // message asks, and each scroll lays the list out again. A scroll asked for just before the
    // user moved the list (wheel, drag or scroll bar) gives way: the move's end tells whether the
    // list still keeps to its end.
    Timer {
        id: scrollTimer
        interval: 16
        onTriggered: if (pane.keepsToEnd && !list.moving && !scrollBar.pressed) pane.scrollToEnd()
    }
    MessageActions {
        id: actions
        onSupervisorMenuRequested: (row) => pane.openMenuWhereItWas("supervisor", row)
        onBanMenuRequested: (row) => pane.openMenuWhereItWas("ban", row)
        onUserInfoRequested: userInfoSlot.get().open()
    }

    function scrollToEnd(): void {
        if (list.count > 0)
            list.positionViewAtEnd()
    }

    // What the open bubble menu is about.
    property string menuKind: ""
    property var menuRow: ({})

    // These follow an entry of a menu already open: the next menu opens where it was.
    function openMenuWhereItWas(kind: string, row: var): void {
        const menu = menuSlot.get()
        pane.openMenu(kind, row, menu.x, menu.y)
    }

    function openMenu(kind: string, row: var, x: real, y: real): void {
        const menu = menuSlot.get()
        pane.menuKind = kind
        pane.menuRow = row
        menu.entries = kind === "content" ? actions.contentMenu(row)
                     : kind === "sender" ? actions.senderMenu(row)
                     : kind === "ban" ? actions.banMenu() : actions.supervisorMenu(row)
        // x and y are window coordinates, as the menu's own.
        menu.openAt(x, y)
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: messages.canvasTop }
            GradientStop { position: 1; color: messages.canvasBottom }
        }
    }

    ListView {
        id: list
        objectName: "messagesList"
        // No current row: a list keeps an unseen highlight on it, which chases the row at every
        // move and keeps the window drawing frames while it does.
        currentIndex: -1
        anchors.fill: parent
        model: pane.seen ? messages : null
        reuseItems: true
        // No rows made ahead beyond the edges: the window walks every row it holds at each frame
        // it draws, and rows come back from the reuse pool when they scroll in.
        cacheBuffer: 0
        clip: true
        spacing: 0
        bottomMargin: pane.bottomSpace
        boundsBehavior: Flickable.StopAtBounds
        onMovementEnded: pane.keepsToEnd = list.atYEnd
        onHeightChanged: if (pane.keepsToEnd) scrollTimer.restart()
        // Rows laid out after the scroll (taller than the list had guessed) would leave the newest
        // one below the bottom edge.
        onContentHeightChanged: if (pane.keepsToEnd && !list.moving) scrollTimer.restart()
        onVisibleChanged: if (list.visible && pane.keepsToEnd) scrollTimer.restart()

        delegate: DelegateChooser {
            role: "kind"
            DelegateChoice {
                roleValue: "MsgController"
                MessageBubble {
                    paneWidth: list.width
                    onContentMenuRequested: (row, p) => pane.openMenu("content", row, p.x, p.y)
                    onSenderMenuRequested: (row, p) => pane.openMenu("sender", row, p.x, p.y)
                    onLinkActivated: (link) => actions.openLink(link)
                }
            }
            DelegateChoice {
                roleValue: "GetInAndGetOut"
                NoticeRow {
                    paneWidth: list.width
                    onTapped: (row) => actions.tapNotice(row)
                }
            }
            DelegateChoice {
                roleValue: "MainChatTitle"
                MainChatTitle { paneWidth: list.width }
            }
            DelegateChoice {
                roleValue: "initImg"
                InitImageRow { paneWidth: list.width }
            }
            DelegateChoice {
                roleValue: "voiceNote"
                // The own note just recorded, on the right, in the room's colour.
                Item {
                    id: noteRow
                    required property var row
                    objectName: "voiceNoteRow"
                    width: list.width
                    height: notePlayer.implicitHeight + 10
                    Rectangle {
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.topMargin: 5
                        width: notePlayer.implicitWidth + 15 + 37
                        height: notePlayer.implicitHeight
                        radius: 10
                        color: Qt.rgba(noteRow.row.color.r, noteRow.row.color.g, noteRow.row.color.b, 0.25)
                        VoiceMessagePlayer {
                            id: notePlayer
                            x: 15
                            y: -15
                            localFilePath: noteRow.row.localPath
                            sending: noteRow.row.sending
                            failed: noteRow.row.failed
                            color: noteRow.row.color
                        }
                    }
                }
            }
            DelegateChoice {
                Item { width: list.width; height: 0 }
            }
        }
    }
    ThinScrollBar {
        id: scrollBar
        objectName: "messagesScrollBar"
        flickable: list
        onPressedChanged: if (!scrollBar.pressed) pane.keepsToEnd = list.atYEnd
    }

    // Until a private chat's messages arrive.
    Rectangle {
        objectName: "messagesLoading"
        anchors.fill: parent
        visible: !messages.loaded
        color: "white"
        AnimatedImage {
            anchors.centerIn: parent
            height: 60
            fillMode: Image.PreserveAspectFit
            source: parent.visible ? Assets.url("assets/images/loader3.gif") : ""
            playing: parent.visible
        }
    }

    // Over the whole window, so that a menu opened near the list's foot is moved up over the
    // composer rather than cut.
    LazyObject {
        id: menuSlot
        source: Qt.resolvedUrl("BubbleMenu.qml")
        host: pane
        bindings: ({
            parent: () => pane.Window.contentItem ? pane.Window.contentItem : pane,
            surface: () => messages.menuSurface,
            borderColor: () => messages.headerColor,
            textColor: () => messages.headerTextColor
        })
        onMade: (menu) => {
            menu.chosen.connect(pane, (value) => {
                if (pane.menuKind === "content")
                    actions.chooseContent(value, pane.menuRow)
                else if (pane.menuKind === "sender")
                    actions.chooseSender(value, pane.menuRow)
                else if (pane.menuKind === "ban")
                    actions.chooseBan(value, pane.menuRow)
                else
                    actions.chooseSupervisor(value, pane.menuRow)
            })
            // A menu closed because the pane goes calls nothing: the pane's names are gone.
            menu.closed.connect(pane, () => {
                if (pane !== null && pane.menuKind === "content")
                    actions.menuClosed()
            })
        }
    }

    LazyObject {
        id: userInfoSlot
        source: Qt.resolvedUrl("UserInfoDialog.qml")
        host: pane
        bindings: ({
            state_: () => actions.userInfoState,
            error: () => actions.userInfoError,
            lines: () => actions.userInfoLines
        })
        onMade: (dialog) => {
            dialog.anchors.centerIn = pane
            dialog.closeRequested.connect(pane, () => actions.closeUserInfo())
        }
    }
}
