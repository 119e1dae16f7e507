pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Dialogs
import QtQuick.Layouts
import Morvex.RoomAdmin
import Morvex.Widgets
import Morvex.Localization

// The room's main settings: title, welcome message and picture, speaking rules and times,
// camera and private-chat rules, picture permissions, theme and colours.
Item {
    id: root
    objectName: "mainSettingPage"

    property RoomSettingController hub
    property string roomId
    property var user: ({})
    property var roomRecord: ({})
    property color mainColor: "black"
    property color secondColor: "black"
    property color fontColor: "white"
    property color borderColor: "black"
    property color welcomeColor: "black"

    readonly property MainSettingController controller: settings

    MainSettingController { id: settings }
    Component.onCompleted: {
        settings.setup(root.roomRecord, root.mainColor, root.secondColor, root.borderColor, root.fontColor,
                       root.welcomeColor, root.roomId, "", root.hub)
        settings.setActingUser(root.user)
        settings.onInit()
    }

    function allowed() { return settings.allow(root.mainColor, root.fontColor) }

    component SectionTitle: Column {
        property alias text: label.text
        width: parent ? parent.width : 0
        spacing: 4
        Text {
            id: label
            width: parent.width
            color: root.secondColor
            font.pixelSize: 16
            font.bold: true
            horizontalAlignment: Text.AlignRight
        }
        Rectangle { width: parent.width; height: 1; color: "#9e9e9e" }
    }

    component Label14: Text {
        font.pixelSize: 14
        font.bold: true
        color: "black"
        horizontalAlignment: Text.AlignRight
    }

    // Four access choices bound to one rule.
    component AccessGroup: Column {
        id: group
        property string name
        property int value
        signal chosen(int choice)
        width: parent ? parent.width : 0
        Repeater {
            model: [[1, "الجميع"], [2, "الاعضاء والمشرفين فقط"], [3, "المشرفين فقط"], [0, "لا احد"]]
            delegate: RadioButton {
                id: choice
                required property var modelData
                objectName: group.name + "_" + modelData[0]
                LayoutMirroring.enabled: true
                checked: group.value === modelData[0]
                text: modelData[1]
                contentItem: Text { text: choice.text; textFormat: Text.PlainText; font: choice.font; color: choice.palette.windowText; leftPadding: choice.mirrored ? 0 : choice.indicator.width + choice.spacing; rightPadding: choice.mirrored ? choice.indicator.width + choice.spacing : 0; verticalAlignment: Text.AlignVCenter }
                font.bold: true
                onClicked: {
                    if (root.allowed())
                        group.chosen(modelData[0])
                    checked = Qt.binding(() => group.value === modelData[0])
                }
            }
        }
    }

    component SwitchRow: RowLayout {
        id: row
        property string label
        property bool on
        property bool labelOnColored: true
        signal toggled(bool on)
        width: parent ? parent.width : 0
        LayoutMirroring.enabled: true
        Text {
            text: row.label
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: row.on === row.labelOnColored ? settings.firstColor : "black"
            Layout.fillWidth: true
        }
        Switch {
            objectName: "switch_" + row.label
            checked: row.on
            onToggled: row.toggled(checked)
            palette.highlight: root.mainColor
        }
    }

    component ColorRow: Row {
        id: colorRow
        property int kind
        property string label
        objectName: "colorRow" + kind
        spacing: 10
        layoutDirection: Qt.RightToLeft
        width: parent ? parent.width : 0
        Rectangle {
            width: 100; height: 40
            objectName: "colorSwatch" + colorRow.kind
            color: [settings.firstColor, settings.secondColor, settings.textColor, settings.welcomeMsgColor,
                    settings.borderColor][colorRow.kind]
            border.color: "#9e9e9e"
            TapHandler { onTapped: if (root.allowed()) colorDialog.openFor(colorRow.kind) }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: colorRow.label
            textFormat: Text.PlainText
            font.pixelSize: 14
            font.bold: true
        }
    }

    component DurationRow: Row {
        id: durationRow
        property int index
        property string label
        property color tint
        layoutDirection: Qt.RightToLeft
        spacing: 10
        Text {
            width: 90
            anchors.verticalCenter: parent.verticalCenter
            text: durationRow.label
            textFormat: Text.PlainText
            color: durationRow.tint
            font.pixelSize: 14
            font.bold: true
            horizontalAlignment: Text.AlignRight
        }
        TextField {
            objectName: "duration" + durationRow.index
            width: 80
            color: durationRow.tint
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            text: settings.durationTexts[durationRow.index]
            onTextEdited: {
                const kept = settings.editDuration(durationRow.index, text)
                if (kept !== text)
                    text = kept
            }
        }
    }

    Rectangle {
        id: header
        objectName: "mainSettingHeader"
        anchors.top: parent.top
        width: parent.width
        height: 44
        color: root.mainColor
        Text {
            anchors.centerIn: parent
            text: "اعدادات الغرفة"
            color: root.fontColor
            font.pixelSize: 16
            font.bold: true
        }
    }

    Rectangle {
        anchors.top: header.bottom
        anchors.bottom: bottomBar.top
        width: parent.width
        color: Qt.rgba(root.mainColor.r, root.mainColor.g, root.mainColor.b, 0.15)

        Text {
            objectName: "mainSettingClosed"
            anchors.centerIn: parent
            width: parent.width - 20
            visible: !settings.canEdit
            text: "هذه القائمة مغلقة وغير متاحة لك X"
            color: "black"
            font.pixelSize: 16
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }

        Flickable {
            id: body
            objectName: "mainSettingBody"
            anchors.fill: parent
            anchors.margins: 10
            visible: settings.canEdit
            clip: true
            contentHeight: column.height
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: column
                width: body.width
                spacing: 10

                SectionTitle { text: "البيانات الاساسية" }
                Label14 { width: parent.width; text: "عنوان الغرفة" }
                TextField {
                    objectName: "roomNameField"
                    width: parent.width
                    horizontalAlignment: TextInput.AlignRight
                    text: settings.roomName
                    onTextEdited: settings.roomName = text
                }
                Label14 { width: parent.width; text: "صورة الترحيب" }
                Item {
                    width: parent.width
                    height: 120
                    Image {
                        id: welcomeImage
                        objectName: "welcomeImage"
                        anchors.horizontalCenter: parent.horizontalCenter
                        height: 120
                        width: 200
                        fillMode: Image.PreserveAspectFit
                        source: String(settings.welcomeImage) !== "" ? settings.welcomeImage
                                                                        : Assets.url("assets/images/thumbnail.jpg")
                        MouseArea {
                            anchors.fill: parent
                            acceptedButtons: Qt.RightButton
                            onClicked: (mouse) => imageMenu.popup(mouse.x, mouse.y)
                        }
                    }
                    Menu {
                        id: imageMenu
                        objectName: "welcomeImageMenu"
                        background: Rectangle { implicitWidth: 140; color: root.secondColor }
                        MenuItem {
                            objectName: "welcomeImageEdit"
                            height: 48
                            contentItem: Text { text: " تعديل "; color: root.fontColor; horizontalAlignment: Text.AlignRight }
                            onTriggered: if (root.allowed()) imagePicker.open()
                        }
                        MenuItem {
                            objectName: "welcomeImageDelete"
                            height: 48
                            contentItem: Text { text: " حذف "; color: root.fontColor; horizontalAlignment: Text.AlignRight }
                            onTriggered: if (root.allowed()) settings.deleteWelcomeImage()
                        }
                    }
                }
                Label14 { width: parent.width; text: "رسالة ترحيب" }
                TextArea {
                    objectName: "welcomeField"
                    width: parent.width
                    height: 70
                    wrapMode: TextEdit.Wrap
                    horizontalAlignment: TextEdit.AlignRight
                    enabled: settings.canEdit
                    text: settings.roomWelcome
                    onTextChanged: if (activeFocus) settings.roomWelcome = text
                    background: Rectangle { color: "white"; border.color: "#bdbdbd" }
                }
                ColorRow { kind: MainSettingController.WelcomeText; label: "لون رسالة الترحيب" }
                Label14 { width: parent.width; text: "اتجاه رسالة الترحيب" }
                Row {
                    anchors.right: parent.right
                    layoutDirection: Qt.RightToLeft
                    spacing: 8
                    Repeater {
                        model: [["right", "Filled2.png"], ["center", "Filled3.png"], ["left", "Filled.png"]]
                        delegate: Rectangle {
                            required property var modelData
                            objectName: "direction_" + modelData[0]
                            width: 40; height: 40; radius: 4
                            color: settings.direction === modelData[0] ? "#4caf50" : "transparent"
                            border.color: "#9e9e9e"
                            Image {
                                anchors.centerIn: parent
                                width: 26; height: 26
                                sourceSize.width: 26
                                sourceSize.height: 26
                                source: Assets.url("assets/images/icons/" + parent.modelData[1])
                            }
                            TapHandler { onTapped: if (root.allowed()) settings.direction = parent.modelData[0] }
                        }
                    }
                }

                SectionTitle { text: "التحدث" }
                Label14 { width: parent.width; text: "من يستطيع التحدث" }
                AccessGroup { name: "micAccess"; value: settings.micAccess; onChosen: (c) => settings.micAccess = c }
                Label14 { width: parent.width; text: "مدة التحدث بالدقائق" }
                Column {
                    anchors.right: parent.right
                    spacing: 6
                    DurationRow { index: 0; label: "الزوار:"; tint: "black" }
                    DurationRow { index: 1; label: "ممبر:"; tint: "#7c4dff" }
                    DurationRow { index: 2; label: "أدمن:"; tint: "#448aff" }
                    DurationRow { index: 3; label: "سوبر أدمن:"; tint: "#4caf50" }
                    DurationRow { index: 4; label: "ماستر:"; tint: "#ff8a80" }
                }
                Label14 { width: parent.width; text: Loc.tr("MicroPhoneSetting", Loc.revision) }
                Repeater {
                    model: ["سماح سحب المايك", "سماح تجديد الوقت", "سماح إعطاء وقت مفتوح", "سماح عمل مايك مشترك"]
                    delegate: SwitchRow {
                        required property string modelData
                        required property int index
                        label: modelData
                        on: settings.micSwitches[index] === true
                        onToggled: (on) => settings.setMicSwitch(index, on)
                    }
                }
                SwitchRow {
                    label: "سماح بارسال الصور"
                    on: settings.sendImagesFlag === 1
                    labelOnColored: false
                    onToggled: (on) => settings.sendImagesFlag = on ? 1 : 0
                }
                SwitchRow {
                    label: "سماح بتكبير صورة الملف"
                    on: settings.fullBackgroundFlag === 1
                    labelOnColored: false
                    onToggled: (on) => settings.fullBackgroundFlag = on ? 1 : 0
                }
                Label14 { width: parent.width; wrapMode: Text.Wrap; text: "تعيين الحد الأقصى لعدد المشاركين في المحادثة المشتركة" }
                TextField {
                    objectName: "micCapacityField"
                    anchors.right: parent.right
                    width: 80
                    color: "#ff8a80"
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: settings.micCapacity
                    onTextEdited: {
                        const kept = settings.editCapacity(text)
                        if (kept !== text)
                            text = kept
                    }
                }

                SectionTitle { text: "الكاميرا" }
                Label14 { width: parent.width; text: "من يستطيع بث الكاميرا" }
                AccessGroup { name: "cameraAccess"; value: settings.cameraAccess; onChosen: (c) => settings.cameraAccess = c }

                SectionTitle { text: "الرسائل الخاصة" }
                Label14 { width: parent.width; text: "من يستطيع بدأ محادثة خاصة" }
                AccessGroup { name: "privateAccess"; value: settings.privateChatAccess; onChosen: (c) => settings.privateChatAccess = c }

                SectionTitle { text: "نمط التصميم" }
                Rectangle {
                    objectName: "themePreview"
                    width: parent.width
                    height: 18 + 86 + 50 + 2
                    color: "transparent"
                    border.color: Qt.rgba(settings.borderColor.r, settings.borderColor.g, settings.borderColor.b, 0.45)
                    Column {
                        anchors.fill: parent
                        anchors.margins: 1
                        Rectangle {
                            width: parent.width; height: 18
                            color: Qt.rgba(settings.firstColor.r, settings.firstColor.g, settings.firstColor.b, 0.85)
                        }
                        Rectangle {
                            width: parent.width; height: 86
                            color: Qt.rgba(root.mainColor.r, root.mainColor.g, root.mainColor.b, 0.08)
                        }
                        SweepBar {
                            width: parent.width; height: 50
                            firstColor: settings.secondColor
                            secondColor: settings.firstColor
                            Row {
                                anchors.fill: parent
                                anchors.margins: 10
                                layoutDirection: Qt.RightToLeft
                                spacing: 10
                                Image {
                                    objectName: "themeMenuPicture"
                                    width: 30; height: 30
                                    sourceSize.width: 30
                                    sourceSize.height: 30
                                    source: Assets.url("assets/images/icons/menu.png")
                                    TapHandler { onTapped: if (root.allowed()) themeChooser.open() }
                                }
                                Rectangle { width: 0.4; height: 30; color: Qt.rgba(settings.borderColor.r, settings.borderColor.g, settings.borderColor.b, 0.6) }
                                Image { width: 30; height: 30; sourceSize.width: 30; sourceSize.height: 30; source: Assets.url("assets/images/icons/message.png") }
                                Rectangle { width: 0.4; height: 30; color: Qt.rgba(settings.borderColor.r, settings.borderColor.g, settings.borderColor.b, 0.6) }
                                Column {
                                    width: 90
                                    Text { width: parent.width; horizontalAlignment: Text.AlignHCenter; text: "Mic Free"; color: settings.textColor; font.pixelSize: 15; font.bold: true }
                                    Text { width: parent.width; horizontalAlignment: Text.AlignHCenter; text: "--:--"; color: settings.textColor; font.pixelSize: 15; font.bold: true }
                                }
                                Rectangle { width: 0.4; height: 30; color: Qt.rgba(settings.borderColor.r, settings.borderColor.g, settings.borderColor.b, 0.6) }
                                Image { width: 30; height: 30; sourceSize.width: 30; sourceSize.height: 30; source: Assets.url("assets/images/icons/mute2.png") }
                                Image { width: 30; height: 30; sourceSize.width: 30; sourceSize.height: 30; source: Assets.url("assets/images/userIcons/0.png") }
                            }
                        }
                    }
                }
                Text {
                    objectName: "themeLabel"
                    width: parent.width
                    horizontalAlignment: Text.AlignRight
                    text: settings.themeLabel
                    textFormat: Text.PlainText
                    color: root.secondColor
                    font.pixelSize: 14
                    font.bold: true
                }
                ColorRow { kind: MainSettingController.TopFrame; label: "لون الاطار العلوي" }
                ColorRow { kind: MainSettingController.BottomFrame; label: "لون الاطار السفلي" }
                ColorRow { kind: MainSettingController.Text; label: "لون الخط" }
                ColorRow { kind: MainSettingController.Frame; label: "لون الاطار" }
                Item { width: 1; height: 10 }
            }
        }
    }

    SweepBar {
        id: bottomBar
        objectName: "mainSettingBar"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 60
        firstColor: root.secondColor
        secondColor: root.mainColor
        Rectangle {
            objectName: "saveButton"
            visible: settings.canEdit
            anchors.centerIn: parent
            width: saveText.implicitWidth + 40
            height: 40
            radius: 8
            color: Qt.rgba(0, 0, 0, 0.26)
            Text {
                id: saveText
                anchors.centerIn: parent
                text: "حفظ التغييرات"
                color: root.fontColor
                font.pixelSize: 15
                font.bold: true
            }
            TapHandler { onTapped: settings.saveTo(root.hub) }
        }
    }

    FileDialog {
        id: imagePicker
        title: "صورة الترحيب"
        nameFilters: ["Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"]
        onAccepted: settings.pickWelcomeImage(selectedFile)
        onRejected: settings.pickWelcomeImage("")
    }

    // The colour dialog: 30 swatches and "more colours"; both lead to the picker.
    Popup {
        id: colorDialog
        objectName: "colorDialog"
        property int kind: 0
        function openFor(k) { kind = k; open() }
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(360, root.width)
        modal: true
        background: Rectangle { color: Qt.rgba(240 / 255, 240 / 255, 240 / 255, 1) }
        // Built at once on purpose: the popup's code reaches its inner ids before it opens.
        contentItem: Column { // qmllint disable
            spacing: 8
            Rectangle {
                width: parent.width
                height: grid.height + 16
                color: "white"
                border.color: "black"
                border.width: 1.5
                Grid {
                    id: grid
                    anchors.centerIn: parent
                    columns: 6
                    spacing: 8
                    Repeater {
                        model: settings.swatches()
                        delegate: Rectangle {
                            required property var modelData
                            required property int index
                            objectName: "swatch" + index
                            width: 35; height: 35; radius: 6
                            color: modelData
                            border.color: "#bdbdbd"
                            TapHandler {
                                onTapped: {
                                    colorDialog.close()
                                    picker.openFor(colorDialog.kind, parent.modelData)
                                }
                            }
                        }
                    }
                }
            }
            Rectangle {
                objectName: "moreColors"
                width: parent.width
                height: 44
                color: "white"
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    layoutDirection: Qt.RightToLeft
                    Text { text: "المزيد من الالوان"; font.pixelSize: 18; font.bold: true }
                    Image { width: 30; height: 30; sourceSize.width: 30; sourceSize.height: 30; source: Assets.url("assets/images/icons/roomColor.jpeg") }
                }
                TapHandler {
                    onTapped: {
                        colorDialog.close()
                        picker.openFor(colorDialog.kind, settings.colorOf(colorDialog.kind))
                    }
                }
            }
        }
    }

    Popup {
        id: picker
        objectName: "colorPicker"
        property int kind: 0
        property color chosen: "black"
        function openFor(k, start) {
            kind = k
            chosen = start
            hsv.color = start
            open()
        }
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(360, root.width)
        height: 420
        modal: true
        // Built at once on purpose: the popup's code reaches its inner ids before it opens.
        contentItem: Column { // qmllint disable
            spacing: 8
            HsvColorPicker {
                id: hsv
                width: parent.width
                height: 340
                onPicked: (c) => {
                    picker.chosen = c
                    if (settings.followsLive(picker.kind))
                        settings.setColor(picker.kind, c)
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                Button {
                    objectName: "pickerCancel"
                    text: "الغاء"
                    palette.button: settings.firstColorTest
                    palette.buttonText: settings.textColor
                    onClicked: picker.close()
                }
                Button {
                    objectName: "pickerOk"
                    text: "موافق"
                    palette.button: settings.firstColorTest
                    palette.buttonText: settings.textColor
                    onClicked: {
                        settings.setColor(picker.kind, picker.chosen)
                        picker.close()
                    }
                }
            }
        }
    }

    // The theme chooser: one tile per selectable theme, the default first.
    Popup {
        id: themeChooser
        objectName: "themeChooser"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(500, root.width)
        modal: true
        padding: 0
        background: Item {}
        // Built at once on purpose: the popup's code reaches its inner ids before it opens.
        contentItem: Rectangle { // qmllint disable
            implicitHeight: tiles.height + 28
            color: "white"
            border.color: "black"
            border.width: 1.5
            Grid {
                id: tiles
                x: 14; y: 14
                width: parent.width - 28
                columns: 6
                spacing: 12
                layoutDirection: Qt.RightToLeft
                Repeater {
                    model: settings.themeTiles()
                    delegate: Rectangle {
                        required property var modelData
                        readonly property bool selected: modelData.id === settings.chosenThemeId
                        objectName: "themeTile" + modelData.id
                        width: (tiles.width - 5 * tiles.spacing) / 6
                        height: width
                        radius: 6
                        color: modelData.color
                        border.color: selected ? "black" : "white"
                        border.width: selected ? 2.5 : 1
                        Text {
                            anchors.centerIn: parent
                            visible: parent.modelData.id === 19
                            text: parent.modelData.label
                            textFormat: Text.PlainText
                            font.pixelSize: 10
                            font.bold: true
                            color: "#212121"
                        }
                        Text {
                            anchors.centerIn: parent
                            visible: parent.selected && parent.modelData.id !== 19
                            text: "✓"
                            font.pixelSize: 22
                            color: parent.modelData.whiteCheck ? "white" : "black"
                        }
                        TapHandler {
                            onTapped: {
                                if (parent.modelData.id === 19)
                                    settings.applyDefaultTheme()
                                else
                                    settings.applyThemePreset(parent.modelData.id)
                                themeChooser.close()
                            }
                        }
                    }
                }
            }
        }
    }

    ProgressOverlay { view: settings.progress }
}
