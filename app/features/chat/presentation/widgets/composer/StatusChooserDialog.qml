pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Morvex.Widgets
import Morvex.Localization
import Morvex.EntryDialog
import Morvex.RoomComposer

// The status chooser: six tools, the own name, the grid of twelve statuses and the two actions.
// Properties:
//   chooser (StatusChooserModel)  the model of the button that opened it.
PlainPopup {
    id: root
    objectName: "statusChooserDialog"

    required property StatusChooserModel chooser

    parent: T.Overlay.overlay
    modal: true
    width: 400
    height: Math.min(parent ? parent.height - 20 : 600, 620)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 0

    background: Rectangle { color: "white"; radius: 8 }

    Connections {
        target: root.chooser
        function onCloseRequested() { root.close() }
    }

    // The icon picker stores its choice itself; the chooser then shows the new icon.
    UserIcons {
        id: picker
        icons: EnterIconListModel {
            onCurrentChanged: root.chooser.iconPicked()
        }
    }

    component Tool: Item {
        id: tool
        required property string name
        required property string label
        required property string picture
        required property bool allowed
        objectName: "tool_" + name
        width: 62
        height: 76
        Column {
            anchors.centerIn: parent
            spacing: 2
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 40
                source: "icons/" + tool.picture
                sourceSize.width: 80
                opacity: tool.allowed ? 1 : 0.5
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                width: tool.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                text: tool.label
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.bold: true
                color: "black"
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: if (root.chooser.tool(tool.name)) root.close()
        }
    }

    Column {
        id: body
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        Row {
            id: tools
            width: parent.width
            spacing: (width - tools.visibleChildren.length * 62) / Math.max(1, tools.visibleChildren.length - 1)
            Tool { name: "adminBoard"; label: Loc.tr("AdminBoard", Loc.revision); picture: "tool_admin.svg"; allowed: root.chooser.adminBoardAllowed }
            Tool { name: "lockRoom"; label: "قفل الغرفة"; picture: "tool_lock.svg"; allowed: root.chooser.lockAllowed }
            Tool { name: "meeting"; label: Loc.tr("Meeting", Loc.revision); picture: "tool_meeting.svg"; allowed: true; visible: root.chooser.meetingOffered }
            Tool { name: "localMessages"; label: Loc.tr("LocalMessages", Loc.revision); picture: "tool_messages.svg"; allowed: root.chooser.localMessagesAllowed }
            Tool { name: "files"; label: Loc.tr("Files", Loc.revision); picture: "tool_files.svg"; allowed: root.chooser.filesAllowed }
            Tool { name: "settings"; label: Loc.tr("Settings", Loc.revision); picture: "tool_settings.svg"; allowed: true }
        }

        Rectangle {
            id: panel
            width: parent.width
            height: body.height - tools.height - actions.height - 2 * body.spacing
            border.color: "#6e6e6e"
            color: "white"

            Column {
                anchors.fill: parent
                anchors.margins: 1
                spacing: 4

                Image {
                    id: entryIcon
                    objectName: "statusEntryIcon"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 30
                    height: 30
                    // A picture that does not load shows the person sign until the icon changes.
                    property bool failed: false
                    readonly property url wanted: root.chooser.entryIcon
                    onWantedChanged: failed = false
                    onStatusChanged: if (status === Image.Error) failed = true
                    source: failed ? "icons/person.svg" : wanted
                    sourceSize.width: 60
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: picker.open()
                    }
                }
                // The arrows step through the icon catalogue; nothing is kept until "SaveC".
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 20
                    Image {
                        objectName: "statusIconBack"
                        width: 20
                        height: 20
                        source: "icons/arrow_back.svg"
                        sourceSize.width: 40
                        MouseArea { anchors.fill: parent; onClicked: root.chooser.previousIcon() }
                    }
                    Image {
                        objectName: "statusIconForward"
                        width: 20
                        height: 20
                        source: "icons/arrow_forward.svg"
                        sourceSize.width: 40
                        MouseArea { anchors.fill: parent; onClicked: root.chooser.nextIcon() }
                    }
                }
                Text {
                    objectName: "statusUsername"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.chooser.username
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    elide: Text.ElideRight
                }

                Rectangle {
                    width: parent.width
                    height: parent.height - 88
                    color: "#f0f0f0"
                    Rectangle { width: parent.width; height: 1; color: "grey" }

                    GridView {
                        id: grid
                        objectName: "statusGrid"
                        anchors.fill: parent
                        anchors.topMargin: 1
                        clip: true
                        cellWidth: width / 4
                        cellHeight: cellWidth * 1.1
                        model: root.chooser.statuses
                        // The cells run left to right in list order.
                        LayoutMirroring.enabled: false

                        delegate: Item {
                            id: cell
                            required property int number
                            required property string label
                            required property url icon
                            required property bool selected
                            objectName: "statusCell" + number
                            width: grid.cellWidth
                            height: grid.cellHeight

                            Column {
                                anchors.centerIn: parent
                                width: parent.width - 6
                                spacing: 4
                                Image {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    height: 45
                                    width: 45
                                    source: cell.icon
                                    sourceSize.width: 90
                                }
                                Row {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    spacing: 3
                                    layoutDirection: Qt.RightToLeft
                                    Rectangle {
                                        width: 20
                                        height: 20
                                        radius: 10
                                        color: "white"
                                        border.color: "grey"
                                        Rectangle {
                                            anchors.centerIn: parent
                                            width: 10
                                            height: 10
                                            radius: 5
                                            color: cell.selected ? "black" : "white"
                                        }
                                    }
                                    Text {
                                        width: Math.min(implicitWidth, cell.width - 30)
                                        text: cell.label
                                        textFormat: Text.PlainText
                                        font.pixelSize: 12
                                        font.weight: Font.ExtraBold
                                        elide: Text.ElideRight
                                        horizontalAlignment: Text.AlignHCenter
                                    }
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: root.chooser.choose(cell.number)
                            }
                        }
                    }
                    ThinScrollBar { flickable: grid }
                }
            }
        }

        Row {
            id: actions
            width: parent.width
            spacing: 8
            T.Button {
                objectName: "statusSave"
                width: (actions.width - actions.spacing) / 2
                height: 45
                flat: true
                background: Rectangle { color: Qt.rgba(root.chooser.background1.r, root.chooser.background1.g, root.chooser.background1.b, 1) }
                contentItem: Text {
                    text: Loc.tr("SaveC", Loc.revision)
                    color: root.chooser.fontColor
                    font.weight: Font.Light
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: { root.chooser.save(); root.close() }
            }
            T.Button {
                objectName: "statusDismiss"
                width: (actions.width - actions.spacing) / 2
                height: 45
                flat: true
                background: Rectangle { color: Qt.rgba(root.chooser.background2.r, root.chooser.background2.g, root.chooser.background2.b, 1) }
                contentItem: Text {
                    text: Loc.tr("Dism", Loc.revision)
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: root.close()
            }
        }
    }
}
