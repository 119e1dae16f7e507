pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.Widgets
import Morvex.Navigation
import Morvex.Billiards

// The billiards screen: the opening with its mode cards, the level picker, and the play view of a
// game against the computer with its heads-up display and finish card.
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

    LayoutMirroring.enabled: rightToLeft
    LayoutMirroring.childrenInherit: true

    BilliardsScreenModel {
        id: screen
        table: table
        Component.onCompleted: setInitialDifficulty(root.difficulty)
    }

    function close() {
        table.running = false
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
        Text { anchors.centerIn: parent; text: control.glyph; color: "white"; font.pixelSize: 17 }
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
                            Text { width: parent.width; text: row.modelData.title; color: "white"; font.pixelSize: 15; font.bold: true; horizontalAlignment: Text.AlignLeft }
                            Text { width: parent.width; text: row.modelData.subtitle; color: "#bbbbbb"; font.pixelSize: 12; horizontalAlignment: Text.AlignLeft }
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
            anchors.fill: parent
            // The table is laid out in its own units; mirroring it would swap the player's sides.
            LayoutMirroring.enabled: false
            running: screen.page === "computer"
        }

        RowLayout {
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
                        color: "white"; font.pixelSize: 14; font.bold: true
                    }
                    Row {
                        spacing: 22
                        Column {
                            spacing: 3
                            Text { text: "أنت • " + screen.groupName(table.humanGroup); color: "#e8e8e8"; font.pixelSize: 12 }
                            BallCounter {
                                objectName: "humanCounter"
                                group: table.humanGroup
                                value: screen.counterValue(table.pocketedNumbers, table.humanGroup)
                                accessibleText: screen.counterAccessibleName(table.pocketedNumbers, table.humanGroup)
                            }
                        }
                        Column {
                            spacing: 3
                            Text { text: "الكمبيوتر • " + screen.groupName(table.computerGroup); color: "#e8e8e8"; font.pixelSize: 12 }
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
                        color: "#ffc145"; font.pixelSize: 12
                    }
                }
            }
        }

        // The finish card over a dark veil.
        Rectangle {
            id: finish
            objectName: "finishOverlay"
            anchors.fill: parent
            visible: table.winner !== ""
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
                        text: table.winner === "human" ? "🏆" : "🏁"
                        color: "#f2c230"; font.pixelSize: 46
                    }
                    Text {
                        objectName: "finishTitle"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: screen.finishTitle(table.winner)
                        color: "white"; font.pixelSize: 22; font.bold: true
                    }
                    Text {
                        objectName: "finishReason"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: screen.finishReason(table.lastFoul)
                        color: "#cccccc"; font.pixelSize: 14
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 12
                        Button {
                            objectName: "replayButton"
                            text: "إعادة اللعب"
                            onClicked: screen.replay()
                        }
                        Button {
                            objectName: "finishClose"
                            text: "إغلاق"
                            onClicked: root.close()
                        }
                    }
                }
            }
        }
    }
}
