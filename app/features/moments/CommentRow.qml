pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Morvex.Moments
import Morvex.Widgets

// One row of a moment's thread: a top-level comment, a reply, the show or hide button of a
// thread, or the spinner of a thread whose replies are loading. Replies and buttons stand 38 in
// from the start edge behind a branch line; a comment with replies has a stem under its avatar.
Item {
    id: row
    objectName: "commentRow_" + kind + "_" + commentId

    required property string kind
    required property string commentId
    required property string rootId
    required property string name
    required property string avatar
    required property string timeText
    required property string body
    required property string recipient
    required property bool canEdit
    required property bool canDelete
    required property string roomChip
    required property bool lastBranch
    required property bool stem
    required property string label
    required property bool expanded

    property var controller
    property color color1
    property color color2
    signal editWanted(string id)

    readonly property bool isBranch: kind !== "comment"
    implicitHeight: content.implicitHeight + (kind === "reply" ? 8 : 4)

    MomentThreadLine {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        visible: row.isBranch || row.stem
        branch: row.isBranch
        last: row.lastBranch
        rightToLeft: row.LayoutMirroring.enabled
    }

    Item {
        id: content
        x: row.LayoutMirroring.enabled ? 12 : 12 + (row.isBranch ? 38 : 0)
        width: row.width - 24 - (row.isBranch ? 38 : 0)
        implicitHeight: row.kind === "toggle" ? toggleButton.implicitHeight
                      : row.kind === "spinner" ? 24 : commentBlock.implicitHeight

        Button {
            id: toggleButton
            objectName: "threadToggle"
            visible: row.kind === "toggle"
            anchors.left: parent.left
            flat: true
            text: row.label
            icon.source: row.expanded ? "icons/collapse.svg" : "icons/expand.svg"
            icon.color: "transparent"
            contentItem: Row {
                spacing: toggleButton.spacing
                Image { source: toggleButton.icon.source; sourceSize.width: toggleButton.icon.width; sourceSize.height: toggleButton.icon.height; anchors.verticalCenter: parent.verticalCenter }
                Text { text: toggleButton.text; textFormat: Text.PlainText; font: toggleButton.font; color: toggleButton.palette.windowText; anchors.verticalCenter: parent.verticalCenter }
            }
            onClicked: row.controller.toggleReplies(row.rootId)
        }
        BusyIndicator {
            visible: row.kind === "spinner"
            anchors.left: parent.left
            running: visible
            width: 24
            height: 24
        }
        RowLayout {
            id: commentBlock
            visible: row.kind === "comment" || row.kind === "reply"
            width: parent.width
            spacing: 8
            Rectangle {
                readonly property int r: row.kind === "reply" ? 17 : 20
                Layout.alignment: Qt.AlignTop
                implicitWidth: 2 * r
                implicitHeight: 2 * r
                radius: r
                color: Qt.rgba(row.color2.r, row.color2.g, row.color2.b, 0.25)
                clip: true
                Image {
                    anchors.fill: parent
                    source: row.avatar !== "" ? row.avatar : Assets.url("assets/images/thumbnail.jpg")
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: bubble.implicitHeight + 16
                    radius: 12
                    color: "white"
                    border.color: "#E2E8F0"
                    ColumnLayout {
                        id: bubble
                        x: 8
                        y: 8
                        width: parent.width - 16
                        spacing: 2
                        RowLayout {
                            Layout.fillWidth: true
                            Label { text: row.name; textFormat: Text.PlainText; font.bold: true; elide: Text.ElideRight; color: "#0F172A"; Layout.fillWidth: true }
                            Label { text: row.timeText; textFormat: Text.PlainText; color: "#94A3B8"; font.pixelSize: 11 }
                            ToolButton {
                                objectName: "commentEdit"
                                visible: row.canEdit
                                implicitWidth: 26; implicitHeight: 26
                                icon.source: "icons/edit.svg"; icon.color: "transparent"
                                onClicked: row.editWanted(row.commentId)
                            }
                            ToolButton {
                                objectName: "commentDelete"
                                visible: row.canDelete
                                implicitWidth: 26; implicitHeight: 26
                                icon.source: "icons/delete.svg"; icon.color: "transparent"
                                onClicked: row.controller.remove(row.commentId)
                            }
                        }
                        MomentRoomChip { visible: row.roomChip !== ""; name: row.roomChip; maxWidth: 120 }
                        Label {
                            objectName: "commentBody"
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            textFormat: Text.StyledText
                            horizontalAlignment: Text.AlignRight
                            // Right-aligned Arabic whatever the window's direction.
                            LayoutMirroring.enabled: false
                            color: "#1E293B"
                            text: MomentFormat.commentHtml(row.recipient, row.body, row.color1)
                            Accessible.name: row.recipient !== "" ? "رد على " + row.recipient + ": " + row.body : row.body
                        }
                    }
                }
                Button {
                    objectName: "commentReply"
                    visible: row.controller && row.controller.viewerHasFile
                    flat: true
                    text: "رد"
                    icon.source: "icons/reply.svg"
                    icon.color: "transparent"
                    onClicked: row.controller.startReply(row.commentId)
                }
            }
        }
    }
}
