pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.Widgets
import Morvex.Navigation
import Morvex.Billiards
import Morvex.Games

// The billiards screen: the opening with its mode cards, the level picker, the online page (no
// match, lobby, or the online table with both players' display) and the play view of a game
// against the computer with its heads-up display and finish card.
Rectangle {
    id: root
    objectName: "billiardsScreen"
    color: "#0b1a12"

    // Route arguments.
    property bool isMeeting: false
    property bool openOnline: false
    property var savedGame
    property string difficulty: "medium"
    // The application object QML is given at run time carries the layout direction; the linter
    // only knows its base type.
    // qmllint disable
    property bool rightToLeft: Qt.application.layoutDirection === Qt.RightToLeft
    // qmllint enable

    readonly property alias model: screen
    readonly property alias table: table
    readonly property alias online: online
    readonly property alias onlineTable: onlineTable

    LayoutMirroring.enabled: rightToLeft
    LayoutMirroring.childrenInherit: true

    // The platform's back action (Escape, the back key), wherever the focus went (a pressed button
    // that has since gone takes it along): the opening page simply goes, every other page closes as
    // its close button does; an open level picker is dismissed first.
    Shortcut {
        sequences: ["Esc", "Back"]
        enabled: root.visible
        onActivated: root.back()
    }
    function back() {
        if (leaveQuestion.opened)
            return
        if (levelPicker.visible) {
            levelPicker.close()
            return
        }
        if (screen.page !== "welcome") {
            close()
            return
        }
        table.running = false
        onlineTable.running = false
        Nav.pop()
    }

    BilliardsScreenModel {
        id: screen
        table: table
        Component.onCompleted: {
            removeFloatingIcon(root.isMeeting)
            setInitialDifficulty(root.difficulty)
            if (root.openOnline)
                showOnline()
            else if (root.savedGame !== undefined && root.savedGame !== null)
                resumeSaved(root.savedGame)
        }
    }

    BilliardsOnlineModel {
        id: online
        isMeeting: root.isMeeting
        table: onlineTable
    }

    // Joins as a viewer and asks for the match once the first frame is out, whatever the page.
    Timer {
        interval: 0
        running: true
        onTriggered: online.opened()
    }
    Component.onDestruction: online.disposed()

    function close() {
        if (online.closeNeedsConfirmation(screen.page === "online")) {
            leaveQuestion.open()
            return
        }
        leaveScreen()
    }
    function leaveScreen() {
        online.leave(screen.page === "online")
        screen.removeFloatingIcon(root.isMeeting)
        table.running = false
        onlineTable.running = false
        Nav.pop()
    }
    // The page gives way to the floating button; the user stays a viewer of the match.
    function minimize() {
        if (!screen.minimize(root, root.isMeeting)) {
            Nav.showToast("تعذر تصغير اللعبة الآن", 4000)
            return
        }
        online.minimizing()
        table.running = false
        onlineTable.running = false
        Nav.pop()
    }

    component RoundControl: Rectangle {
        id: control
        property string glyph
        property string name
        signal tapped()
        width: 38; height: 38; radius: 19
        color: hover.hovered ? "#3a3a3a" : "#cc1e1e1e"
        border.color: "#55ffffff"
        Accessible.role: Accessible.Button
        Accessible.name: control.name
        Text { anchors.centerIn: parent; text: control.glyph; textFormat: Text.PlainText; color: "white"; font.pixelSize: 17 }
        HoverHandler { id: hover }
        TapHandler { onTapped: control.tapped() }
    }

    component BallCounter: Row {
        id: counter
        property string group
        // "n / 7" or "—", and what a screen reader says instead.
        property string value
        property string accessibleText
        readonly property bool grouped: group === "solid" || group === "stripe"
        layoutDirection: Qt.RightToLeft
        spacing: 4
        Accessible.role: Accessible.StaticText
        Accessible.name: counter.accessibleText
        Text { text: "الكرات: "; color: "#dddddd"; font.pixelSize: 12; Accessible.ignored: true }
        Text {
            objectName: "counterValue"
            text: counter.value
            textFormat: Text.PlainText
            color: counter.grouped ? "#5ee37a" : "#dddddd"
            font.bold: counter.grouped
            font.pixelSize: 12
            Accessible.ignored: true
            LayoutMirroring.enabled: false
        }
    }

    component ShotClockRing: BilliardsClockRing {
        id: ring
        // Time left in milliseconds; the ring runs down over it and restarts only on a jump of more
        // than half a second, so the regular refreshes leave it running smoothly.
        property real remaining
        property real lastRemaining: -1
        width: 30; height: 30
        color: "#ef4444"
        function follow() {
            if (Math.abs(remaining - lastRemaining) > 500) {
                sweep.stop()
                progress = 0
                sweep.duration = Math.max(1, remaining)
                sweep.start()
            }
            lastRemaining = remaining
        }
        onRemainingChanged: follow()
        Component.onCompleted: follow()
        NumberAnimation { id: sweep; target: ring; property: "progress"; from: 0; to: 1 }
    }

    component Avatar: Rectangle {
        id: avatar
        property string source
        property string placeholder: "👤"
        width: 30; height: 30; radius: width / 2
        color: "#33ffffff"
        clip: true
        Image {
            id: picture
            anchors.fill: parent
            source: avatar.source
            visible: status === Image.Ready
            fillMode: Image.PreserveAspectCrop
        }
        // Also while the picture loads or when it cannot be had.
        Text {
            anchors.centerIn: parent
            visible: picture.status !== Image.Ready
            text: avatar.placeholder
            textFormat: Text.PlainText
            font.pixelSize: avatar.width * 0.5
            color: "white"
        }
    }

    component MiniPlayer: Rectangle {
        id: mini
        property var seat: ({})
        implicitWidth: miniRow.implicitWidth + 12
        implicitHeight: miniRow.implicitHeight + 8
        radius: 8
        color: mini.seat.turn ? "#3322c55e" : "transparent"
        border.color: mini.seat.turn ? "#22c55e" : "transparent"
        Row {
            id: miniRow
            x: 6; y: 4
            spacing: 6
            Item {
                width: 30; height: 30
                anchors.verticalCenter: parent.verticalCenter
                Avatar { anchors.centerIn: parent; width: 24; height: 24; source: mini.seat.avatar ?? "" }
                ShotClockRing {
                    objectName: "shotClockRing"
                    anchors.centerIn: parent
                    visible: (mini.seat.clockMs ?? 0) > 0
                    remaining: mini.seat.clockMs ?? 0
                }
            }
            Column {
                spacing: 2
                Text {
                    objectName: "seatName"
                    width: Math.min(implicitWidth, 110)
                    text: mini.seat.name ?? "—"
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    color: "white"; font.pixelSize: 13; font.bold: true
                }
                Text {
                    objectName: "seatStatus"
                    text: mini.seat.status ?? ""
                    textFormat: Text.PlainText
                    color: mini.seat.away ? "#ff9f43" : "#cfd8d3"
                    font.pixelSize: 11
                }
                BallCounter {
                    group: mini.seat.group ?? ""
                    value: mini.seat.counterValue ?? "—"
                    accessibleText: mini.seat.counterAccessible ?? ""
                }
                Text {
                    visible: mini.seat.present ?? false
                    text: "🏆 " + (mini.seat.points ?? 0)
                    textFormat: Text.PlainText
                    color: "#f2c230"; font.pixelSize: 11
                }
            }
        }
    }

    component LobbySeat: Column {
        id: lobbySeat
        property var seat: ({})
        property int number: 1
        spacing: 6
        Avatar {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72; height: 72
            source: lobbySeat.seat.avatar ?? ""
            placeholder: lobbySeat.seat.present ? "👤" : "➕"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: lobbySeat.seat.present ? lobbySeat.seat.name : "المقعد " + lobbySeat.number
            textFormat: Text.PlainText
            color: "white"; font.pixelSize: 15; font.bold: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: lobbySeat.seat.present ?? false
            text: "🏆 " + (lobbySeat.seat.points ?? 0)
            textFormat: Text.PlainText
            color: "#f2c230"; font.pixelSize: 12
        }
    }

    // The finish card over a dark veil.
    component FinishCard: Rectangle {
        id: card
        property bool won
        property string title
        property string reason
        property bool canReplay
        signal replay()
        signal closed()
        anchors.fill: parent
        color: "#b0000000"
        // The veil takes the pointer so the table underneath stays still.
        TapHandler {}
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(parent.width - 40, 390)
            height: finishColumn.implicitHeight + 40
            radius: 18
            color: "#202020"
            border.color: "#44ffffff"
            Column {
                id: finishColumn
                anchors.centerIn: parent
                width: parent.width - 40
                spacing: 12
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: card.won ? "🏆" : "🏁"
                    color: "#f2c230"; font.pixelSize: 46
                }
                Text {
                    objectName: "finishTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: card.title
                    textFormat: Text.PlainText
                    color: "white"; font.pixelSize: 22; font.bold: true
                }
                Text {
                    objectName: "finishReason"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: card.reason
                    textFormat: Text.PlainText
                    color: "#cccccc"; font.pixelSize: 14
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12
                    Button {
                        objectName: "replayButton"
                        visible: card.canReplay
                        text: "إعادة اللعب"
                        onClicked: card.replay()
                    }
                    Button {
                        objectName: "finishClose"
                        text: "إغلاق"
                        onClicked: card.closed()
                    }
                }
            }
        }
    }

    // ---- Opening page ----
    Item {
        id: welcome
        objectName: "welcomePage"
        anchors.fill: parent
        visible: screen.page === "welcome"

        RoundControl {
            objectName: "welcomeClose"
            anchors { top: parent.top; right: parent.right; margins: 14 }
            glyph: "✕"; name: "إغلاق"
            onTapped: root.close()
        }

        ColumnLayout {
            anchors.centerIn: parent
            width: Math.min(parent.width - 40, 620)
            spacing: 14

            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 110; Layout.preferredHeight: 110
                source: Assets.url("assets/images/Billiards/Billiards_icon.png")
                fillMode: Image.PreserveAspectFit
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "8\u2011BALL BILLIARDS"
                color: "white"; font.pixelSize: 28; font.bold: true
                LayoutMirroring.enabled: false
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "اختر طريقة اللعب وابدأ المباراة"
                color: "#cfd8d3"; font.pixelSize: 15
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 16
                Rectangle {
                    objectName: "onlineCard"
                    Layout.preferredWidth: 280; Layout.preferredHeight: 120
                    radius: 14
                    color: onlineHover.hovered ? "#25543a" : "#1b3d2a"
                    border.color: "#3f8f5f"
                    Accessible.role: Accessible.Button
                    Accessible.name: "اختر مشارك"
                    Column {
                        anchors.fill: parent; anchors.margins: 16; spacing: 8
                        Row {
                            width: parent.width
                            spacing: 8
                            Text { text: "👥  اختر مشارك"; color: "white"; font.pixelSize: 17; font.bold: true }
                            Rectangle {
                                objectName: "availableBadge"
                                visible: online.matchAvailable
                                width: badgeText.implicitWidth + 12; height: badgeText.implicitHeight + 4
                                radius: height / 2
                                color: "#22c55e"
                                Text { id: badgeText; anchors.centerIn: parent; text: "متاحة الآن"; color: "white"; font.pixelSize: 11; font.bold: true }
                            }
                        }
                        Text {
                            objectName: "onlineSubtitle"
                            width: parent.width
                            text: online.welcomeSubtitle
                            textFormat: Text.PlainText
                            color: "#cfd8d3"; font.pixelSize: 13; wrapMode: Text.WordWrap; horizontalAlignment: Text.AlignLeft
                        }
                    }
                    HoverHandler { id: onlineHover }
                    TapHandler {
                        onTapped: {
                            screen.showOnline()
                            online.requestState()
                        }
                    }
                }
                Rectangle {
                    id: computerCard
                    objectName: "computerCard"
                    Layout.preferredWidth: 280; Layout.preferredHeight: 120
                    radius: 14
                    color: cardHover.hovered ? "#25543a" : "#1b3d2a"
                    border.color: "#3f8f5f"
                    Accessible.role: Accessible.Button
                    Accessible.name: "اللعب مع الكمبيوتر"
                    Column {
                        anchors.fill: parent; anchors.margins: 16; spacing: 8
                        Text { width: parent.width; text: "🖥  اللعب مع الكمبيوتر"; color: "white"; font.pixelSize: 17; font.bold: true; horizontalAlignment: Text.AlignLeft }
                        Text { width: parent.width; text: "مباراة محلية بثلاثة مستويات صعوبة"; color: "#cfd8d3"; font.pixelSize: 13; wrapMode: Text.WordWrap; horizontalAlignment: Text.AlignLeft }
                    }
                    HoverHandler { id: cardHover }
                    TapHandler { onTapped: levelPicker.open() }
                }
            }
        }
    }

    // ---- Level picker: a sheet from the bottom edge over a veil; a tap on the veil dismisses it ----
    Rectangle {
        id: levelPicker
        objectName: "levelPicker"
        anchors.fill: parent
        z: 10
        visible: false
        color: "#80000000"
        function open() { visible = true }
        function close() { visible = false }
        TapHandler { onTapped: levelPicker.close() }

        Rectangle {
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, 520)
            height: sheet.implicitHeight + 32
            radius: 16
            color: "#1f1f1f"
            // Taps on the sheet itself stay on the sheet.
            TapHandler {}
            Column {
                id: sheet
                x: 16; y: 16
                width: parent.width - 32
                spacing: 8
                Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 42; height: 4; radius: 2; color: "#666666" }
                Text { width: parent.width; text: "اختر مستوى الكمبيوتر"; color: "white"; font.pixelSize: 17; font.bold: true; horizontalAlignment: Text.AlignHCenter }
                Repeater {
                    model: [
                        { title: "سهل", subtitle: "زوايا وقوة أقل دقة — مناسب للتعلّم", level: 0 },
                        { title: "متوسط", subtitle: "يقيّم الضربات المباشرة ومسارات الجيوب", level: 1 },
                        { title: "صعب", subtitle: "دقة أعلى وضربات حافة ودفاع عند الحاجة", level: 2 }
                    ]
                    delegate: Rectangle {
                        id: row
                        required property var modelData
                        objectName: "level" + modelData.level
                        width: sheet.width; height: 58; radius: 10
                        color: rowHover.hovered ? "#2f2f2f" : "#262626"
                        Accessible.role: Accessible.Button
                        Accessible.name: row.modelData.title
                        Column {
                            anchors.fill: parent; anchors.margins: 10; spacing: 4
                            Text { width: parent.width; text: row.modelData.title; textFormat: Text.PlainText; color: "white"; font.pixelSize: 15; font.bold: true; horizontalAlignment: Text.AlignLeft }
                            Text { width: parent.width; text: row.modelData.subtitle; textFormat: Text.PlainText; color: "#bbbbbb"; font.pixelSize: 12; horizontalAlignment: Text.AlignLeft }
                        }
                        HoverHandler { id: rowHover }
                        TapHandler {
                            onTapped: {
                                levelPicker.close()
                                screen.chooseLevel(row.modelData.level)
                            }
                        }
                    }
                }
            }
        }
    }

    // ---- Play view ----
    Item {
        id: play
        objectName: "playView"
        anchors.fill: parent
        visible: screen.page === "computer"

        BilliardsTableItem {
            id: table
            objectName: "billiardsTable"
            // Below the controls and the display, so they cover no pocket.
            anchors { top: localBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom; topMargin: 4 }
            // The table is laid out in its own units; mirroring it would swap the player's sides.
            LayoutMirroring.enabled: false
            running: screen.page === "computer"
        }

        RowLayout {
            id: localBar
            anchors { top: parent.top; left: parent.left; right: parent.right; margins: 10 }
            spacing: 8
            RoundControl {
                objectName: "playClose"
                Layout.alignment: Qt.AlignTop
                glyph: "✕"; name: "إغلاق"
                onTapped: root.close()
            }
            RoundControl {
                objectName: "muteControl"
                Layout.alignment: Qt.AlignTop
                glyph: screen.muted ? "🔇" : "🔊"
                name: screen.muted ? "تشغيل الصوت" : "كتم الصوت"
                onTapped: screen.muted = !screen.muted
            }
            RoundControl {
                objectName: "minimizeControl"
                Layout.alignment: Qt.AlignTop
                glyph: "▁"; name: "تصغير"
                onTapped: root.minimize()
            }
            Item { Layout.fillWidth: true }

            // The computer game's heads-up display.
            Rectangle {
                id: hud
                objectName: "localHud"
                Layout.alignment: Qt.AlignTop
                implicitWidth: hudColumn.implicitWidth + 20
                implicitHeight: hudColumn.implicitHeight + 14
                radius: 12
                color: "#b3000000"
                border.color: "#33ffffff"
                Column {
                    id: hudColumn
                    x: 10; y: 7
                    spacing: 6
                    Text {
                        objectName: "hudTurn"
                        text: (table.humanTurn ? "👤 دورك" : "🖥 دور الكمبيوتر") + "   "
                              + screen.levelName(screen.difficulty) + " • "
                              + screen.groupName(table.humanGroup)
                        textFormat: Text.PlainText
                        color: "white"; font.pixelSize: 14; font.bold: true
                    }
                    Row {
                        spacing: 22
                        Column {
                            spacing: 3
                            Text { text: "أنت • " + screen.groupName(table.humanGroup); textFormat: Text.PlainText; color: "#e8e8e8"; font.pixelSize: 12 }
                            BallCounter {
                                objectName: "humanCounter"
                                group: table.humanGroup
                                value: screen.counterValue(table.pocketedNumbers, table.humanGroup)
                                accessibleText: screen.counterAccessibleName(table.pocketedNumbers, table.humanGroup)
                            }
                        }
                        Column {
                            spacing: 3
                            Text { text: "الكمبيوتر • " + screen.groupName(table.computerGroup); textFormat: Text.PlainText; color: "#e8e8e8"; font.pixelSize: 12 }
                            BallCounter {
                                objectName: "computerCounter"
                                group: table.computerGroup
                                value: screen.counterValue(table.pocketedNumbers, table.computerGroup)
                                accessibleText: screen.counterAccessibleName(table.pocketedNumbers, table.computerGroup)
                            }
                        }
                    }
                    Text {
                        objectName: "hudFoul"
                        readonly property string line: table.winner === "" ? screen.foulLine(table.lastFoul, table.nominatedPocket) : ""
                        visible: line !== ""
                        text: line
                        textFormat: Text.PlainText
                        color: "#ffc145"; font.pixelSize: 12
                    }
                }
            }
        }

        LudoChatOverlay {
            isMeeting: root.isMeeting
            compact: true
            backdrop: table
            anchors { left: parent.left; bottom: parent.bottom; margins: 10 }
            width: Math.min(implicitWidth, parent.width - 20)
        }

        FinishCard {
            objectName: "finishOverlay"
            visible: table.winner !== ""
            won: table.winner === "human"
            title: screen.finishTitle(table.winner)
            reason: screen.finishReason(table.lastFoul)
            canReplay: true
            onReplay: screen.replay()
            onClosed: root.close()
        }
    }

    // ---- Online page ----
    Item {
        id: onlinePage
        objectName: "onlinePage"
        anchors.fill: parent
        visible: screen.page === "online"

        Column {
            objectName: "syncingView"
            anchors.centerIn: parent
            visible: online.view === "syncing"
            spacing: 12
            BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible }
            Text { text: "جاري مزامنة مباراة الغرفة..."; color: "white"; font.pixelSize: 15 }
        }

        // The no-match and lobby views share one card.
        Rectangle {
            id: lobbyShell
            objectName: "lobbyShell"
            anchors.centerIn: parent
            visible: online.view === "noMatch" || online.view === "lobby"
            width: Math.min(parent.width - 40, 680)
            height: shellColumn.implicitHeight + 48
            radius: 18
            color: "#cc10241a"
            border.color: "#3f8f5f"

            RoundControl {
                objectName: "lobbyBack"
                anchors { top: parent.top; left: parent.left; margins: 10 }
                glyph: root.rightToLeft ? "→" : "←"
                name: "رجوع"
                onTapped: screen.showWelcome()
            }

            Column {
                id: shellColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 24 }
                spacing: 14
                Text {
                    objectName: "lobbyTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: online.view === "lobby" ? "طاولة بلياردو الغرفة" : "مباراة أونلاين داخل الغرفة"
                    color: "white"; font.pixelSize: 21; font.bold: true
                }
                Text {
                    objectName: "lobbyText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: online.view === "lobby" ? online.lobbyText : "أنشئ مباراة ليظهر مقعد متاح للاعب آخر داخل الغرفة."
                    textFormat: Text.PlainText
                    color: "#cfd8d3"; font.pixelSize: 14
                }

                // No match yet.
                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: online.view === "noMatch"
                    width: 120; height: 120
                    source: Assets.url("assets/images/Billiards/Billiards_icon.png")
                    fillMode: Image.PreserveAspectFit
                }
                Button {
                    objectName: "createButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: online.view === "noMatch"
                    enabled: !online.actionInProgress
                    text: "إنشاء مباراة"
                    onClicked: online.create()
                }

                // The lobby: two seats.
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: online.view === "lobby"
                    spacing: 36
                    LobbySeat { objectName: "lobbySeat1"; seat: online.seats[0]; number: 1 }
                    Text { anchors.verticalCenter: parent.verticalCenter; text: "VS"; color: "#f2c230"; font.pixelSize: 22; font.bold: true }
                    LobbySeat { objectName: "lobbySeat2"; seat: online.seats[1]; number: 2 }
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: online.view === "lobby" && online.isParticipant
                    spacing: 8
                    BusyIndicator { width: 22; height: 22; running: parent.visible }
                    Text { anchors.verticalCenter: parent.verticalCenter; text: "بانتظار اللاعب الثاني..."; color: "#cfd8d3"; font.pixelSize: 13 }
                }
                Button {
                    objectName: "joinButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: online.view === "lobby" && !online.isParticipant
                    enabled: !online.actionInProgress
                    text: "الانضمام إلى المقعد الثاني"
                    onClicked: online.join()
                }
            }
        }

        // The online table with both players' display.
        Item {
            id: onlinePlay
            objectName: "onlinePlayView"
            anchors.fill: parent
            visible: online.view === "play"

            BilliardsTableItem {
                id: onlineTable
                objectName: "onlineTable"
                soundsFrom: table
                anchors { top: onlineBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom; topMargin: 4 }
                LayoutMirroring.enabled: false
                muted: screen.muted
                running: onlinePlay.visible
            }

            RowLayout {
                id: onlineBar
                anchors { top: parent.top; left: parent.left; right: parent.right; margins: 10 }
                spacing: 8
                RoundControl {
                    objectName: "onlineClose"
                    Layout.alignment: Qt.AlignTop
                    glyph: "✕"; name: "إغلاق"
                    onTapped: root.close()
                }
                RoundControl {
                    objectName: "onlineMute"
                    Layout.alignment: Qt.AlignTop
                    glyph: screen.muted ? "🔇" : "🔊"
                    name: screen.muted ? "تشغيل الصوت" : "كتم الصوت"
                    onTapped: screen.muted = !screen.muted
                }
                RoundControl {
                    objectName: "onlineMinimize"
                    Layout.alignment: Qt.AlignTop
                    glyph: "▁"; name: "تصغير"
                    onTapped: root.minimize()
                }
                Item { Layout.fillWidth: true }

                Rectangle {
                    objectName: "onlineHud"
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: onlineHudColumn.implicitWidth + 16
                    implicitHeight: onlineHudColumn.implicitHeight + 10
                    radius: 12
                    color: "#b3000000"
                    border.color: "#33ffffff"
                    Column {
                        id: onlineHudColumn
                        x: 8; y: 5
                        spacing: 4
                        Row {
                            spacing: 8
                            MiniPlayer { objectName: "miniPlayer1"; seat: online.seats[0] }
                            Text { anchors.verticalCenter: parent.verticalCenter; text: "VS"; color: "#f2c230"; font.pixelSize: 14; font.bold: true }
                            MiniPlayer { objectName: "miniPlayer2"; seat: online.seats[1] }
                            Text {
                                objectName: "viewersCount"
                                anchors.verticalCenter: parent.verticalCenter
                                text: "👁 " + online.viewersCount
                                textFormat: Text.PlainText
                                color: "#dddddd"; font.pixelSize: 13
                            }
                        }
                        Text {
                            objectName: "onlineFoul"
                            visible: text !== ""
                            text: online.foulLine
                            textFormat: Text.PlainText
                            color: "#ffc145"; font.pixelSize: 12
                        }
                    }
                }
            }

            LudoChatOverlay {
                objectName: "onlineChatOverlay"
                isMeeting: root.isMeeting
                compact: true
                backdrop: onlineTable
                anchors { left: parent.left; bottom: parent.bottom; margins: 10 }
                width: Math.min(implicitWidth, parent.width - 20)
            }

            FinishCard {
                objectName: "onlineFinish"
                visible: online.finished
                won: online.won
                title: online.finishTitle
                reason: online.finishReason
                canReplay: false
                onClosed: root.close()
            }
        }
    }

    // Asked before a player walks out of a running match.
    Popup {
        id: leaveQuestion
        objectName: "leaveQuestion"
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        width: Math.min(root.width - 40, 420)
        background: Rectangle { radius: 14; color: "#202020"; border.color: "#44ffffff" }
        contentItem: Column {
            spacing: 14
            Text { width: parent.width; text: "مغادرة مباراة البلياردو"; color: "white"; font.pixelSize: 18; font.bold: true; horizontalAlignment: Text.AlignLeft }
            Text {
                width: parent.width
                text: "سيتم اعتبارك منسحبًا وقد يفوز اللاعب الآخر. يمكنك التصغير بدلًا من المغادرة."
                wrapMode: Text.WordWrap; color: "#dddddd"; font.pixelSize: 14; horizontalAlignment: Text.AlignLeft
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                Button { objectName: "keepPlaying"; text: "متابعة اللعب"; onClicked: leaveQuestion.close() }
                Button {
                    objectName: "confirmLeave"
                    text: "مغادرة"
                    onClicked: {
                        leaveQuestion.close()
                        root.leaveScreen()
                    }
                }
            }
        }
    }
}
