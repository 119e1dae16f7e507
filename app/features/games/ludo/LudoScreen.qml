pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.Ludo
import Morvex.Games

// The ludo sheet over the room: top bar, the creation view or the lobby, or the board of a
// running game with the players' dice panels and, once it is over, the ranking.
Popup {
    id: root
    objectName: "ludoScreen"

    // Dialog arguments.
    property bool isMeeting: false
    property real heightFactor: 0.70
    // The application object QML is given at run time carries the layout direction; the linter
    // only knows its base type.
    // qmllint disable
    property bool rightToLeft: Qt.application.layoutDirection === Qt.RightToLeft
    // qmllint enable
    readonly property alias model: screen
    readonly property Item parentItem: parent as Item
    // The room under the sheet, blurred behind the chat overlay; given by the dialog host.
    property Item backdrop: null

    width: parentItem ? parentItem.width : 400
    height: parentItem ? parentItem.height * heightFactor : 500
    x: 0
    y: parentItem ? parentItem.height - height : 0
    padding: 0
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    LudoScreenModel {
        id: screen
        isMeeting: root.isMeeting
        onCloseRequested: root.close()
    }

    onOpened: screen.open()
    onClosed: screen.closed()

    background: Rectangle {
        color: "#2b1747"
        radius: 18
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 18; color: parent.color }
    }

    component RoundButtonGlyph: Rectangle {
        id: glyphButton
        property string glyph
        property string name
        signal tapped()
        width: 45; height: 45; radius: 22.5
        color: "#55ffffff"
        Accessible.role: Accessible.Button
        Accessible.name: glyphButton.name
        Text { anchors.centerIn: parent; text: glyphButton.glyph; textFormat: Text.PlainText; color: "white"; font.pixelSize: 20 }
        TapHandler { onTapped: glyphButton.tapped() }
    }

    component Avatar: Rectangle {
        id: avatar
        property string initial
        property color tint
        property real diameter: 48
        property bool strong: true
        width: diameter; height: diameter; radius: diameter / 2
        color: tint
        border.width: 3
        border.color: Qt.rgba(tint.r, tint.g, tint.b, strong ? 1 : 0.4)
        Text { anchors.centerIn: parent; text: avatar.initial; textFormat: Text.PlainText; color: "white"; font.pixelSize: avatar.diameter * 0.42; font.bold: true }
    }

    Item {
    anchors.fill: parent
    LayoutMirroring.enabled: root.rightToLeft
    LayoutMirroring.childrenInherit: true

    // The room's newest public messages over the game, above the sheet.
    LudoChatOverlay {
        objectName: "ludoChatOverlay"
        isMeeting: root.isMeeting
        backdrop: root.backdrop
        compact: false
        x: 0
        y: -160
        width: parent.width
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            width: 44; height: 5; radius: 2.5
            color: "#88ffffff"
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            RoundButtonGlyph {
                objectName: "ludoExitButton"
                glyph: "✕"
                name: "exit"
                onTapped: exitDialog.open()
            }
            Item { Layout.fillWidth: true }
            RoundButtonGlyph {
                objectName: "ludoSoundButton"
                glyph: screen.muted ? "🔇" : "🔊"
                name: screen.muted ? "sound off" : "sound on"
                onTapped: screen.toggleMute()
            }
            RoundButtonGlyph {
                objectName: "ludoMinimizeButton"
                glyph: "—"
                name: "minimize"
                onTapped: screen.minimize(root.contentItem)
            }
        }

        Text {
            visible: screen.page === "create" || screen.page === "lobby"
            Layout.alignment: Qt.AlignHCenter
            text: "LUDO"
            color: "#ffd54f"
            font.pixelSize: Math.min(48, root.height * 0.08)
            font.bold: true
            font.letterSpacing: 6
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: screen.page === "loading" ? 0 : screen.page === "create" ? 1 : screen.page === "lobby" ? 2 : 3

            BusyIndicator { objectName: "ludoSpinner"; running: screen.page === "loading" }

            // Creation: number of players and, for two, the colour pair.
            Flickable {
                objectName: "ludoCreationView"
                contentHeight: creation.implicitHeight
                clip: true
                ColumnLayout {
                    id: creation
                    width: parent.width
                    spacing: 12
                    Rectangle {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 8
                        Layout.preferredWidth: Math.min(450, root.width * 0.9)
                        Layout.preferredHeight: card.implicitHeight + 24
                        radius: 16
                        color: "#33ffffff"
                        ColumnLayout {
                            id: card
                            anchors.fill: parent
                            anchors.margins: 12
                            spacing: 10
                            Text {
                                Layout.alignment: Qt.AlignHCenter
                                text: "ابدأ لعبة جديدة"
                                color: "white"; font.bold: true; font.pixelSize: 17
                            }
                            Row {
                                Layout.alignment: Qt.AlignHCenter
                                spacing: 12
                                Repeater {
                                    model: [2, 3, 4]
                                    delegate: Rectangle {
                                        id: countCircle
                                        required property int modelData
                                        objectName: "ludoCount" + modelData
                                        readonly property bool selected: screen.selectedPlayers === modelData
                                        width: 64; height: 64; radius: 32
                                        scale: selected ? 0.92 : 1
                                        color: selected ? "#ffb300" : "#55ffffff"
                                        border.width: selected ? 3 : 0
                                        border.color: "white"
                                        Behavior on scale { NumberAnimation { duration: 200 } }
                                        Text { anchors.centerIn: parent; text: countCircle.modelData; textFormat: Text.PlainText; color: "white"; font.pixelSize: 26; font.bold: true }
                                        TapHandler { onTapped: screen.pickCount(countCircle.modelData) }
                                    }
                                }
                            }
                            Text {
                                visible: screen.selectedPlayers === 2
                                Layout.alignment: Qt.AlignHCenter
                                text: "ألوان اللاعبين"
                                color: "#ddffffff"
                            }
                            Row {
                                visible: screen.selectedPlayers === 2
                                Layout.alignment: Qt.AlignHCenter
                                spacing: 8
                                Repeater {
                                    model: [{ key: "red-yellow", label: "أحمر / أصفر" }, { key: "green-blue", label: "أخضر / أزرق" }]
                                    delegate: Rectangle {
                                        id: chip
                                        required property var modelData
                                        objectName: "ludoPair-" + modelData.key
                                        readonly property bool selected: screen.selectedLayout === modelData.key
                                        width: chipText.implicitWidth + 28; height: 36; radius: 18
                                        scale: selected ? 0.95 : 1
                                        color: selected ? "#7e57c2" : "#44ffffff"
                                        border.color: selected ? "#ffd54f" : "transparent"
                                        border.width: 2
                                        Behavior on scale { NumberAnimation { duration: 150 } }
                                        Text {
                                            id: chipText
                                            anchors.centerIn: parent
                                            text: chip.modelData.label
                                            textFormat: Text.PlainText
                                            color: "white"
                                            font.weight: chip.selected ? Font.Bold : Font.Medium
                                        }
                                        TapHandler { onTapped: screen.pickLayout(chip.modelData.key) }
                                    }
                                }
                            }
                        }
                    }
                    Button {
                        objectName: "ludoCreateButton"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredWidth: Math.min(450, root.width * 0.9)
                        Layout.preferredHeight: Math.min(56, root.height * 0.1)
                        enabled: !screen.actionInProgress
                        text: screen.actionInProgress ? "…" : "إنشاء"
                        onClicked: screen.create()
                    }
                }
            }

            // The lobby: seats, host, free seats, join.
            Flickable {
                objectName: "ludoLobbyView"
                contentHeight: lobby.implicitHeight + 16
                clip: true
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(550, root.width * 0.95)
                    height: lobby.implicitHeight + 24
                    radius: 16
                    color: "#33ffffff"
                    ColumnLayout {
                        id: lobby
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 10
                        readonly property real seatRadius: Math.max(20, Math.min(28, ((width - (screen.maxPlayers - 1) * 12) / screen.maxPlayers - 20) / 2))
                        Text { Layout.alignment: Qt.AlignHCenter; text: "غرفة لودو"; color: "white"; font.bold: true; font.pixelSize: 18 }
                        Text { objectName: "ludoCountLine"; Layout.alignment: Qt.AlignHCenter; text: screen.countLine; textFormat: Text.PlainText; color: "#ddffffff" }
                        Rectangle { Layout.fillWidth: true; height: 1; color: "#44ffffff" }
                        RowLayout {
                            Layout.fillWidth: true
                            Repeater {
                                model: screen.players
                                delegate: ColumnLayout {
                                    id: seat
                                    required property var modelData
                                    Layout.fillWidth: true
                                    Avatar { Layout.alignment: Qt.AlignHCenter; initial: seat.modelData.initial; tint: seat.modelData.color; diameter: lobby.seatRadius * 2 }
                                    Text {
                                        Layout.alignment: Qt.AlignHCenter
                                        Layout.maximumWidth: 80
                                        text: seat.modelData.name; textFormat: Text.PlainText; color: "white"; elide: Text.ElideRight
                                    }
                                }
                            }
                            Repeater {
                                model: screen.freeSeats
                                delegate: ColumnLayout {
                                    id: emptySeat
                                    required property int index
                                    readonly property bool joinable: screen.canJoin && !screen.actionInProgress
                                    Layout.fillWidth: true
                                    Rectangle {
                                        objectName: "ludoEmptySeat" + emptySeat.index
                                        Layout.alignment: Qt.AlignHCenter
                                        width: lobby.seatRadius * 2; height: width; radius: width / 2
                                        color: emptySeat.joinable ? "#1e88e5" : "#66757575"
                                        border.width: emptySeat.joinable ? 2 : 0
                                        border.color: "#90caf9"
                                        Behavior on color { ColorAnimation { duration: 200 } }
                                        Text { anchors.centerIn: parent; text: "+"; color: "white"; font.pixelSize: 22 }
                                        TapHandler { enabled: emptySeat.joinable; onTapped: screen.join() }
                                    }
                                    Text {
                                        Layout.alignment: Qt.AlignHCenter
                                        text: emptySeat.joinable ? "اضغط للانضمام" : "في انتظار لاعب"
                                        color: "#ccffffff"; font.pixelSize: 11
                                    }
                                }
                            }
                        }
                        Item { Layout.preferredHeight: 12 }
                        RowLayout {
                            Layout.alignment: Qt.AlignHCenter
                            spacing: 12
                            Repeater {
                                model: [
                                    { shown: screen.hostName !== "", label: "مستضيف اللعبة", value: screen.hostName },
                                    { shown: screen.freeSeats > 0, label: "مقاعد متاحة", value: String(screen.freeSeats) }
                                ]
                                delegate: Rectangle {
                                    id: infoTile
                                    required property var modelData
                                    visible: modelData.shown
                                    width: Math.max(110, infoColumn.implicitWidth + 20); height: infoColumn.implicitHeight + 12
                                    radius: 10; color: "#22ffffff"
                                    Column {
                                        id: infoColumn
                                        anchors.centerIn: parent
                                        Text { anchors.horizontalCenter: parent.horizontalCenter; text: infoTile.modelData.label; textFormat: Text.PlainText; color: "#bbffffff"; font.pixelSize: 11 }
                                        Text { anchors.horizontalCenter: parent.horizontalCenter; text: infoTile.modelData.value; textFormat: Text.PlainText; color: "white"; font.bold: true }
                                    }
                                }
                            }
                        }
                        Button {
                            objectName: "ludoJoinButton"
                            visible: screen.canJoin
                            Layout.fillWidth: true
                            Layout.preferredHeight: 48
                            enabled: !screen.actionInProgress
                            text: screen.actionInProgress ? "…" : "انضم إلى اللعبة"
                            onClicked: screen.join()
                        }
                    }
                }
            }

            // The running game.
            ColumnLayout {
                objectName: "ludoGameView"
                spacing: 0
                Item {
                    id: boardArea
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    readonly property real panelSize: root.width < 360 || root.height < 650 ? 42
                        : root.width < 400 || root.height < 700 ? 48
                        : root.width >= 500 && root.height >= 800 ? 56 : 52
                    readonly property real inset: root.width < 360 ? 6 : root.width < 400 ? 8 : root.width < 500 ? 12 : 20

                    LudoBoard {
                        id: board
                        objectName: "ludoBoard"
                        anchors.fill: parent
                        model: screen
                        Text {
                            visible: !board.hasLayout
                            anchors.centerIn: parent
                            text: "لوحة لودو غير متوفرة حالياً"
                            color: "white"
                        }
                    }

                    Repeater {
                        model: LudoPanelsModel { screen: screen }
                        delegate: LudoDicePanel {
                            id: panel
                            readonly property string colour: player.colorName
                            readonly property bool atTop: colour === "red" || colour === "green"
                            size: boardArea.panelSize
                            objectName: "ludoPanel-" + player.colorName
                            x: leftSide ? (board.square.x + boardArea.inset) : (board.square.x + board.square.width - width - boardArea.inset)
                            y: colour !== "red" && colour !== "green" && colour !== "blue" && colour !== "yellow" ? boardArea.height - height + 12
                               : atTop ? board.square.y : board.square.y + board.square.height - height
                            onRollRequested: screen.roll()
                            onAutoModeTapped: screen.disableAutoMode()
                        }
                    }
                }
                Row {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 12
                    spacing: 8
                    Text { objectName: "ludoViewers"; text: screen.viewersCount; textFormat: Text.PlainText; color: "white"; font.pixelSize: 18; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: "👁"; font.pixelSize: 26; color: "white" }
                }
                Button {
                    objectName: "ludoBackButton"
                    visible: screen.isViewer
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 16
                    Layout.bottomMargin: 8
                    text: "عودة"
                    onClicked: root.close()
                }
            }
        }
    }

    // The game is over: the ranking over the board.
    Rectangle {
        objectName: "ludoGameOver"
        visible: screen.finished
        anchors.fill: parent
        color: "#aa000000"
        Column {
            anchors.centerIn: parent
            spacing: 20
            Rectangle {
                width: 320; height: ranks.implicitHeight + 100; radius: 20
                color: "#4a2a78"
                border.color: "#ffd54f"; border.width: 3
                Text { anchors.horizontalCenter: parent.horizontalCenter; y: 20; text: "🏆"; font.pixelSize: 36 }
                Column {
                    id: ranks
                    x: 40; y: 80; width: parent.width - 80
                    Repeater {
                        model: screen.ranking
                        delegate: Row {
                            id: rankRow
                            required property var modelData
                            readonly property bool few: screen.ranking.length < 3
                            spacing: few ? 16 : 12
                            topPadding: few ? 8 : 5; bottomPadding: topPadding
                            Text {
                                text: ["🥇", "🥈", "🥉"][rankRow.modelData.rank - 1] ?? "🎖"
                                textFormat: Text.PlainText
                                font.pixelSize: rankRow.few ? 34 : 28
                            }
                            Text {
                                width: ranks.width - 60
                                anchors.verticalCenter: parent.verticalCenter
                                text: rankRow.modelData.name; textFormat: Text.PlainText; color: "white"; elide: Text.ElideRight
                                font.pixelSize: rankRow.few ? 20 : 17
                            }
                        }
                    }
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 24
                Button { objectName: "ludoPlayAgain"; width: 130; height: 55; text: "▶"; font.pixelSize: 22; onClicked: screen.playAgain() }
                Button { objectName: "ludoCloseGame"; width: 130; height: 55; text: "✕"; font.pixelSize: 22; onClicked: screen.confirmExit() }
            }
        }
    }

    }

    Dialog {
        id: exitDialog
        objectName: "ludoExitDialog"
        readonly property bool setup: screen.exitKind === "setup"
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        title: setup ? "إغلاق النافذة" : "مغادرة اللعبة"
        Label {
            objectName: "ludoExitText"
            width: Math.min(320, root.width * 0.8)
            wrapMode: Text.WordWrap
            text: exitDialog.setup ? "سيتم إلغاء أي إعدادات قيد التعديل إذا قمت بالإغلاق الآن. هل تريد المتابعة؟"
                                   : "سيتم اعتبارك منسحباً من الجولة الحالية. هل تريد بالتأكيد المغادرة؟"
        }
        footer: Row {
            layoutDirection: Qt.RightToLeft
            spacing: 8
            padding: 8
            Button { objectName: "ludoExitYes"; text: exitDialog.setup ? "إغلاق" : "مغادرة"; onClicked: exitDialog.accept() }
            Button { text: exitDialog.setup ? "إلغاء" : "متابعة اللعب"; onClicked: exitDialog.reject() }
        }
        onAccepted: screen.confirmExit()
    }
}
