pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.ChatControllers
import Morvex.Widgets

// A room vote: the question with "Yes", "No" and "Not Interested"; after a yes or no, the live
// results (or a waiting sign until the first results of this vote arrive). A tap outside does not
// close it. The dialog never grows past its window: a long question scrolls in its box while the
// title and the answers stay in reach.
Popup {
    id: root

    required property VoteDialogController dialog

    objectName: "voteDialog"
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 18
    width: Math.min(420, parent ? parent.width - 16 : 420)
    height: parent ? Math.min(implicitHeight, parent.height - 32) : implicitHeight
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0

    onClosed: root.dialog?.dismissed()

    enter: Transition {
        NumberAnimation { property: "scale"; from: 0.6; to: 1; duration: 300; easing.type: Easing.OutBack }
    }

    Connections {
        target: root.dialog
        function onCloseRequested() { root.close() }
    }

    background: Rectangle {
        color: root.dialog ? root.dialog.background : "white"
        radius: 14
        border.width: 2
        border.color: root.dialog ? root.dialog.accent : "#1E88E5"
    }

    component Header: RowLayout {
        id: header
        property string title
        property string closeName
        signal closeClicked
        Layout.fillWidth: true
        spacing: 8
        Rectangle {
            width: 26
            height: 26
            radius: 13
            color: root.dialog ? root.dialog.accent : "#1E88E5"
            Text {
                anchors.centerIn: parent
                text: "✓"
                color: "white"
                font.pixelSize: 15
                font.bold: true
            }
        }
        Text {
            Layout.fillWidth: true
            text: header.title
            textFormat: Text.PlainText
            color: root.dialog ? root.dialog.textColor : "black"
            font.family: Fonts.roboto
            font.pixelSize: 18
            font.bold: true
            horizontalAlignment: Text.AlignLeft
        }
        SvgIcon {
            objectName: header.closeName
            width: 22
            height: 22
            source: Assets.url("assets/images/cancel.svg")
            color: root.dialog ? root.dialog.textColor : "black"
            MouseArea {
                anchors.fill: parent
                anchors.margins: -6
                onClicked: header.closeClicked()
            }
        }
    }

    // The question in its tinted box; it takes what height is left and scrolls (wheel or drag)
    // when it is longer.
    component QuestionBox: Flickable {
        id: box
        property string text
        property string textName
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredHeight: boxBody.implicitHeight
        Layout.minimumHeight: Math.min(boxBody.implicitHeight, 56)
        contentWidth: width
        contentHeight: boxBody.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: box.contentHeight > box.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }
        Rectangle {
            id: boxBody
            width: box.width
            implicitHeight: boxText.implicitHeight + 24
            height: Math.max(implicitHeight, box.height)
            radius: 10
            color: root.dialog ? root.dialog.questionGround : Qt.rgba(0, 0, 0, 0.06)
            Text {
                id: boxText
                objectName: box.textName
                anchors.fill: parent
                anchors.margins: 12
                text: box.text
                textFormat: Text.PlainText
                color: root.dialog ? root.dialog.textColor : "black"
                font.family: Fonts.roboto
                font.pixelSize: 16
                font.bold: true
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    component ByLine: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        color: root.dialog ? root.dialog.textColor : "black"
        opacity: 0.6
        font.family: Fonts.roboto
        font.pixelSize: 12
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
    }

    ColumnLayout {
        anchors.fill: parent
        LayoutMirroring.enabled: root.dialog?.arabic ?? false
        LayoutMirroring.childrenInherit: true
        spacing: 12

        // ---- voting ----
        ColumnLayout {
            objectName: "voteVoting"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !(root.dialog?.resultsView ?? false)
            spacing: 12

            Header {
                title: root.dialog ? root.dialog.texts["voteTitle"] : ""
                closeName: "voteClose"
                onCloseClicked: root.dialog.closeWithoutVoting()
            }
            ByLine {
                objectName: "voteBy"
                text: root.dialog ? root.dialog.texts["by"] + root.dialog.createdBy : ""
            }
            QuestionBox {
                objectName: "voteQuestion"
                textName: "voteQuestionText"
                text: root.dialog ? root.dialog.question : ""
            }
            Repeater {
                model: [
                    { choice: "yes", color: "#2E7D32", sign: "✓" },
                    { choice: "no", color: "#C62828", sign: "✕" },
                    { choice: "not_interested", color: "#546E7A", sign: "−" }
                ]
                delegate: Button {
                    id: option
                    required property var modelData
                    objectName: "voteOption_" + modelData.choice
                    Layout.fillWidth: true
                    implicitHeight: 44
                    enabled: (root.dialog?.choice ?? "x") === ""
                    onClicked: root.dialog.submit(option.modelData.choice)
                    contentItem: Text {
                        text: option.modelData.sign + "  " + (root.dialog ? root.dialog.texts[option.modelData.choice] : "")
                        textFormat: Text.PlainText
                        color: "white"
                        font.family: Fonts.roboto
                        font.pixelSize: 15
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        radius: 8
                        color: option.modelData.color
                        opacity: option.enabled ? (option.down ? 0.8 : 1) : 0.45
                    }
                }
            }
        }

        // ---- results ----
        ColumnLayout {
            objectName: "voteResults"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.dialog?.resultsView ?? false
            spacing: 12

            Header {
                title: root.dialog ? root.dialog.texts["resultsTitle"] : ""
                closeName: "voteResultsClose"
                onCloseClicked: root.dialog.close()
            }

            ColumnLayout {
                objectName: "voteWaiting"
                Layout.fillWidth: true
                visible: !(root.dialog?.hasResults ?? false)
                spacing: 10
                BusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    running: parent.visible
                }
                Text {
                    Layout.fillWidth: true
                    text: root.dialog ? root.dialog.texts["waiting"] : ""
                    textFormat: Text.PlainText
                    color: root.dialog ? root.dialog.textColor : "black"
                    font.family: Fonts.roboto
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
            }

            ColumnLayout {
                objectName: "voteResultsContent"
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: root.dialog?.hasResults ?? false
                spacing: 12

                ByLine {
                    text: root.dialog && root.dialog.hasResults ? root.dialog.texts["by"] + root.dialog.results["createdBy"] : ""
                }
                QuestionBox {
                    text: root.dialog && root.dialog.hasResults ? root.dialog.results["question"] : ""
                }
                Repeater {
                    model: root.dialog && root.dialog.hasResults ? root.dialog.results["bars"] : []
                    delegate: ColumnLayout {
                        id: bar
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 4
                        RowLayout {
                            Layout.fillWidth: true
                            Text {
                                Layout.fillWidth: true
                                text: bar.modelData.label
                                textFormat: Text.PlainText
                                color: root.dialog ? root.dialog.textColor : "black"
                                font.family: Fonts.roboto
                                font.pixelSize: 14
                                font.bold: true
                                horizontalAlignment: Text.AlignLeft
                            }
                            Text {
                                objectName: "voteBarValue_" + bar.modelData.choice
                                text: bar.modelData.count + " (" + bar.modelData.percent + "%)"
                                textFormat: Text.PlainText
                                color: root.dialog ? root.dialog.textColor : "black"
                                font.family: Fonts.roboto
                                font.pixelSize: 14
                            }
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 10
                            radius: 5
                            color: Qt.rgba(0, 0, 0, 0.1)
                            Rectangle {
                                objectName: "voteBarFill_" + bar.modelData.choice
                                // Anchored, so that it grows from the reading side.
                                anchors.left: parent.left
                                height: parent.height
                                radius: 5
                                color: bar.modelData.color
                                width: parent.width * bar.modelData.share
                                Behavior on width { NumberAnimation { duration: 800; easing.type: Easing.OutCubic } }
                            }
                        }
                    }
                }
                Text {
                    objectName: "voteVoters"
                    Layout.fillWidth: true
                    text: root.dialog && root.dialog.hasResults ? root.dialog.texts["voters"] + root.dialog.results["totalVoters"] : ""
                    textFormat: Text.PlainText
                    color: root.dialog ? root.dialog.textColor : "black"
                    font.family: Fonts.roboto
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignLeft
                }
            }

            RoomDialogButton {
                objectName: "voteResultsCloseButton"
                Layout.fillWidth: true
                visible: root.dialog?.hasResults ?? false
                label: root.dialog ? root.dialog.texts["close"] : ""
                fillColor: root.dialog ? root.dialog.accent : "#1E88E5"
                labelColor: root.dialog ? root.dialog.accentInk : "white"
                onClicked: root.dialog.close()
            }
        }
    }
}
