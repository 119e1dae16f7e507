// Not a bound-component file: Qt 6.4's Loader cannot create bound components, and the panes are
// loaded by type; the few components that read the room are marked for the lint below. The pages
// that open from a control are loaded by address (PanelSlot), so that their types load with them.
// The window of a room or of the meeting beside it (the bound controller tells which): advertising bar, left panel (header, entry requests, user list,
// stopped-service banner, control bar) and main area (tab row, speaker strip, messages over the
// theme background, composer), the room menu and the status overlays. The layout runs left to
// right in every language.
import QtQuick
import Morvex.Localization
import Morvex.Widgets
import Morvex.Room
import Morvex.RoomMessages
import Morvex.RoomUsers
import Morvex.RoomComposer
import Morvex.ChatControllers
import Morvex.RoomCamera
import Morvex.RoomMusic
import Morvex.RoomYoutube
import Morvex.MediaFrame
import Morvex.EntryEffect
import Morvex.Billiards

Rectangle {
    id: root
    objectName: "roomWindow"
    width: 1002
    height: 644
    color: room.borderColor
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    // The entry's route arguments: the room entered and the name the user entered under.
    property string roomId: ""
    property string display_name: ""
    readonly property RoomView room: roomView

    RoomView {
        id: roomView
    }

    // The page may be made before it is put into its window: the window is taken when it comes.
    readonly property var hostWindow: root.Window.window
    onHostWindowChanged: roomView.attachWindow(root.hostWindow)
    Component.onCompleted: roomView.attachWindow(root.hostWindow)

    // The floating billiards button's place in this window, and its entry flag.
    BilliardsRoomLink { }

    component Band: Rectangle {
        id: band
        property color first: "transparent"
        property color second: "transparent"
        gradient: Gradient {
            GradientStop { position: 0; color: band.second }
            GradientStop { position: 0.2; color: band.first }
            GradientStop { position: 0.8; color: "white" }
        }
    }

    // Advertising bar, only with an advertising text.
    Rectangle {
        id: adBar
        objectName: "adBar"
        visible: roomView.adText.length > 0
        width: parent.width
        height: visible ? 22 : 0
        color: roomView.background1
        ScrollingText {
            anchors.fill: parent
            anchors.bottomMargin: 1.2
            text: roomView.adText
            color: Qt.rgba(roomView.fontColor.r, roomView.fontColor.g, roomView.fontColor.b, 225 / 255)
            font.pixelSize: 12
            ratio: 12 / 1002
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1.2
            color: roomView.borderColor
        }
    }

    Row {
        id: columns
        anchors.top: adBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8

        // Left panel.
        Item {
            id: leftPanel
            objectName: "leftPanel"
            width: 400
            height: columns.height
            clip: true

            // The settings page replaces the whole column while the room's settings flag is set;
            // it wins over the room administration hub below when both flags are set.
            PanelSlot {
                id: settingsPage
                objectName: "settingsPage"
                anchors.fill: parent
                active: roomView.settingsPanels && roomView.settingsShown
                page: "SettingsPanel.qml"
                inputs: ({ view: roomView })
            }

            // The room settings hub replaces the column while the room-settings flag is set.
            PanelSlot {
                id: roomSettingPanel
                objectName: "roomSettingPanel"
                anchors.fill: parent
                active: roomView.settingsPanels && roomView.roomSettingShown && !roomView.settingsShown
                page: "RoomSettingPanel.qml"
                inputs: ({ view: roomView })
            }

            Column {
                id: leftColumn
                objectName: "leftColumn"
                anchors.fill: parent
                visible: !roomSettingPanel.active && !settingsPage.active

                Band {
                    id: leftHeader
                    objectName: "leftHeader"
                    first: roomView.background1
                    second: roomView.background2
                    width: parent.width
                    height: 50
                    Loader {
                        objectName: "statusChooserSlot"
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        active: roomView.hasRoom && !roomView.isMeeting
                        sourceComponent: StatusChooser {}
                    }
                    // The meeting's way back to the room: the leave question, then the room again.
                    Item {
                        objectName: "meetingBack"
                        visible: roomView.isMeeting
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        width: 44
                        height: 44
                        Image {
                            anchors.fill: parent
                            anchors.margins: 9
                            fillMode: Image.PreserveAspectFit
                            source: Assets.url("assets/images/icons/back.png")
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: roomView.requestLeave(root.width, root.height)
                        }
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Loader {
                            objectName: "userCounterSlot"
                            anchors.verticalCenter: parent.verticalCenter
                            sourceComponent: UserCounter {}
                        }
                        Item {
                            objectName: "entryRequestButton"
                            visible: roomView.requests.buttonVisible
                            width: 40
                            height: 50
                            Image {
                                anchors.fill: parent
                                anchors.leftMargin: 6
                                anchors.rightMargin: 6
                                anchors.topMargin: 5
                                anchors.bottomMargin: 5
                                fillMode: Image.PreserveAspectFit
                                source: Assets.url(roomView.requests.buttonIcon)
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: roomView.requests.toggle()
                            }
                        }
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: "black"
                    }
                }

                EntryRequestList {
                    id: requestList
                    width: parent.width
                    requests: roomView.requests
                    fontColor: roomView.fontColor
                    windowHeight: root.height
                }

                Loader {
                    id: usersSlot
                    objectName: "usersSlot"
                    width: parent.width
                    height: roomView.userListShown
                            ? Math.max(0, leftColumn.height - leftHeader.height - requestList.height
                                       - stopBar.height - controlSlot.height)
                            : 0
                    visible: roomView.userListShown
                    sourceComponent: UsersPane {}
                }

                // A member's profile in place of the user list; it closes by clearing the flag.
                PanelSlot {
                    id: profileSlot
                    objectName: "profilePanel"
                    width: parent.width
                    height: roomView.profileShown
                            ? Math.max(0, leftColumn.height - leftHeader.height - requestList.height
                                       - stopBar.height - controlSlot.height)
                            : 0
                    visible: roomView.profileShown
                    active: roomView.profileShown
                    page: "ProfilePanel.qml"
                    inputs: ({ view: roomView })
                }

                // The own profile's editor in place of the user list; back shows the profile again.
                PanelSlot {
                    id: editorSlot
                    objectName: "profileEditorPanel"
                    width: parent.width
                    height: roomView.editorShown
                            ? Math.max(0, leftColumn.height - leftHeader.height - requestList.height
                                       - stopBar.height - controlSlot.height)
                            : 0
                    visible: roomView.editorShown
                    active: roomView.editorShown
                    page: "ProfileEditorPanel.qml"
                }

                // The moments of all rooms in place of the user list; back only clears the flag.
                PanelSlot {
                    id: momentsSlot
                    objectName: "momentsPanel"
                    width: parent.width
                    height: roomView.momentsShown
                            ? Math.max(0, leftColumn.height - leftHeader.height - requestList.height
                                       - stopBar.height - controlSlot.height)
                            : 0
                    visible: roomView.momentsShown
                    active: roomView.momentsShown
                    page: "MomentsPanel.qml"
                    inputs: ({ view: roomView })
                }

                StopServerBar {
                    id: stopBar
                    width: parent.width
                    room: roomView
                }

                Loader {
                    id: controlSlot
                    objectName: "controlBarSlot"
                    width: parent.width
                    height: item ? (item as Item).implicitHeight : 0
                    sourceComponent: ControlBar {}
                }
            }
        }

        Rectangle {
            width: 8
            height: columns.height
            color: roomView.borderColor
        }

        // Main area.
        Item {
            id: mainArea
            objectName: "mainArea"
            width: columns.width - 408
            height: columns.height

            // The own camera while it is broadcast, above the tabs.
            PinnedCameraPreview {
                id: cameraStrip
                width: parent.width
                themeColor: roomView.background1
            }

            Band {
                y: tabBar.y
                width: parent.width
                height: 50
                first: roomView.background1
                second: roomView.background2
            }

            RoomTabBar {
                id: tabBar
                anchors.top: cameraStrip.bottom
                anchors.left: parent.left
                anchors.right: menuButton.left
                height: 50
                tabs: roomView.tabs
                room: roomView
            }

            Item {
                id: menuButton
                objectName: "menuButton"
                anchors.top: tabBar.top
                anchors.right: parent.right
                width: 40
                height: 40
                Image {
                    id: menuIcon
                    anchors.fill: parent
                    anchors.margins: 8
                    source: Assets.url("assets/images/icons/menu.png")
                    fillMode: Image.PreserveAspectFit
                }
                // Until the picture is installed the control still shows.
                Text {
                    anchors.centerIn: parent
                    visible: menuIcon.status !== Image.Ready
                    text: "☰"
                    font.pixelSize: 22
                    color: roomView.fontColor
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        root.forceActiveFocus()
                        roomMenu.get().openFor()
                    }
                }
            }

            Column {
                id: tabBody
                anchors.top: tabBar.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom

                SpeakerStrip {
                    id: speakerStrip
                    width: parent.width
                    visible: roomView.tabs.currentIndex === 0
                    speakers: roomView.speakers
                    background: roomView.background1
                    fontColor: roomView.fontColor
                }

                Item {
                    id: messageArea
                    objectName: "messageArea"
                    width: parent.width
                    height: Math.max(0, tabBody.height - (speakerStrip.visible ? speakerStrip.height : 0)
                                     - replyBar.height - nameStrip.height - composerSlot.height)

                    Rectangle {
                        anchors.fill: parent
                        color: roomView.background1
                    }
                    RoomThemeBackground {
                        objectName: "themeBackground"
                        anchors.fill: parent
                        visible: roomView.decorated && roomView.tabs.currentIndex === 0
                        themeId: roomView.themeId
                    }
                    // One message view per tab: the public chat under the room tab, the chat
                    // with that partner under a private tab. Only the selected one shows; closing
                    // a tab drops only its own view.
                    // qmllint disable unqualified
                    Repeater {
                        model: roomView.tabs
                        delegate: Loader {
                            id: chatSlot
                            required property int index
                            required property string chatKey
                            objectName: index === 0 ? "messagesSlot" : "privateChatSlot"
                            anchors.fill: parent
                            visible: index === roomView.tabs.currentIndex
                            sourceComponent: index === 0 ? publicChat : chatKey !== "" ? privateChat : null
                            Component {
                                id: publicChat
                                MessagesPane {}
                            }
                            Component {
                                id: privateChat
                                PrivateChatView { chatKey: chatSlot.chatKey }
                            }
                        }
                    }
                    // qmllint enable unqualified

                    // The room's entry effects play over its messages and let the pointer through.
                    ProfileEntryEffectBackground {
                        objectName: "entryEffectLayer"
                        anchors.fill: parent
                        visible: roomView.tabs.currentIndex === 0
                    }

                    // The shared players of the window's room (its kind names their frames) float
                    // here, over its messages, under the room tab only.
                    Item {
                        objectName: "roomMediaPlayers"
                        anchors.fill: parent
                        z: 1
                        visible: roomView.tabs.currentIndex === 0
                        RoomMusicHost {
                            id: roomMusic
                        }
                        RoomYoutubeHost {
                            id: roomYoutube
                        }
                        // The shared video: a resizable frame, or a small fixed one for sound
                        // only. Both are loaded by address, never named here, so that the browser
                        // engine comes with the first video and not with the window. The host ends
                        // one player before it starts the next, so a new video starts its frame at
                        // its first place again.
                        Loader {
                            id: youtubeFrame
                            objectName: "roomYoutubeFrame"
                            readonly property string frameFile: !roomYoutube.shown ? ""
                                : roomYoutube.isAudioOnly ? "RoomYoutubeSoundFrame.qml" : "RoomYoutubeVideoFrame.qml"
                            function follow() {
                                if (youtubeFrame.frameFile === "")
                                    youtubeFrame.source = ""
                                else
                                    youtubeFrame.setSource(youtubeFrame.frameFile, { host: roomYoutube })
                            }
                            anchors.fill: parent
                            onFrameFileChanged: youtubeFrame.follow()
                            Component.onCompleted: youtubeFrame.follow()
                        }
                        // qmllint disable unqualified
                        // A new music starts its frame at its first place again; it sits below a
                        // sound-only video's frame.
                        Loader {
                            anchors.fill: parent
                            active: roomMusic.shown
                            sourceComponent: DesktopDraggableMediaItem {
                                objectName: roomView.mediaKeyPrefix + "music_desktop_floating"
                                initialTop: roomYoutube.shown && roomYoutube.isAudioOnly ? 56 : 8
                                initialRight: 12
                                fixedWidth: 48
                                fixedHeight: 40
                                MusicFloatingPlayer {
                                    objectName: "roomMusicPlayer"
                                    model: roomMusic.model
                                }
                            }
                        }
                        // qmllint enable unqualified
                    }

                    // Text stopped: the held-back count and the control that enables the text.
                    Row {
                        objectName: "textStoppedBadge"
                        visible: roomView.textStopped && roomView.tabs.currentIndex === 0
                        anchors.left: parent.left
                        anchors.bottom: parent.bottom
                        anchors.margins: 8
                        spacing: 6
                        Rectangle {
                            width: 30
                            height: 30
                            radius: 6
                            color: "red"
                            Text {
                                anchors.centerIn: parent
                                text: roomView.heldCount
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 13
                            }
                        }
                        Rectangle {
                            width: enableLabel.implicitWidth + 16
                            height: 30
                            radius: 6
                            color: "#eeeeee"
                            Text {
                                id: enableLabel
                                anchors.centerIn: parent
                                text: Loc.tr("EnableChat", Loc.revision)
                                color: "red"
                                font.pixelSize: 13
                            }
                        }
                        TapHandler { onTapped: roomView.enableText() }
                    }
                }

                // The shown chat's reply target, with the control that cancels it: what the next
                // message quotes is always on screen.
                Item {
                    id: replyBar
                    objectName: "composerReplyBar"
                    width: parent.width
                    visible: roomView.hasReply
                    height: visible ? replyCard.height + 16 : 0
                    ReplyPreviewBanner {
                        id: replyCard
                        objectName: "composerReplyBanner"
                        x: 8
                        y: 8
                        width: parent.width - 16
                        bottomMargin: 0
                        reply: roomView.replyCard
                        closable: true
                        onCloseRequested: roomView.cancelReply()
                    }
                }

                // The room's name, serial and user count over the public chat; a tap copies them.
                RoomHeader {
                    id: nameStrip
                    readonly property bool shown: roomView.hasRoom && roomView.tabs.currentIndex === 0
                                                  && !roomView.emojiVisible && !roomView.keyboardVisible
                    width: parent.width
                    visible: shown
                    height: shown ? 30 : 0
                }

                Loader {
                    id: composerSlot
                    objectName: "composerSlot"
                    width: parent.width
                    height: item ? (item as Item).implicitHeight : 0
                    active: roomView.hasRoom
                    sourceComponent: ComposerBar {}
                }
                // Leaving confirmed from the composer's exit control.
                Connections {
                    target: composerSlot.item
                    ignoreUnknownSignals: true
                    function onLeaveConfirmed() { roomView.backAction() }
                }
                // The composer sends to the chat that is shown.
                Binding {
                    target: composerSlot.item
                    property: "page"
                    value: roomView.tabs.currentIndex
                    when: composerSlot.status === Loader.Ready
                }
            }

            Loader {
                objectName: "emojiPanel"
                active: roomView.emojiVisible
                x: 12
                y: parent.height - 60 - 250
                width: 400
                height: 250
                sourceComponent: EmojiBottomSheet {}
            }

            // The account editor opens beside the settings hub, whose accounts page saves it.
            PanelSlot {
                objectName: "accountEditorPanel"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: 400
                z: 10
                active: roomView.settingsPanels && roomView.accountEditorShown && roomSettingPanel.item !== null
                page: "AccountEditorPanel.qml"
                inputs: ({ view: roomView, hubSlot: roomSettingPanel })
            }
        }
    }

    LazyObject {
        id: roomMenu
        source: Qt.resolvedUrl("RoomMenu.qml")
        host: root
        inputs: ({ room: roomView })
    }

    // The floating camera viewers, over the whole window.
    CameraViewerLayer {
        anchors.fill: parent
    }

    DisconnectOverlay {
        anchors.fill: parent
        shown: roomView.disconnected
        buttonColor: roomView.background1
        onDismissed: roomView.dismissDisconnected()
    }
}
