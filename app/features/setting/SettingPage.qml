pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Morvex.Localization
import Morvex.Setting
import Morvex.Widgets

// The user's settings: text style, private messages, general switches, the microphone entry
// sound, language, safety and the version. Laid out right to left in both languages.
Item {
    id: page

    property color mainColor: "black"
    property color secondColor: "white"
    property string windowId: ""
    readonly property SettingPageModel model: pageModel

    objectName: "settingPage"
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    SettingPageModel {
        id: pageModel
        mainColor: page.mainColor
        secondColor: page.secondColor
        windowId: page.windowId
        onFilePickerRequested: fileDialog.open()
    }

    FileDialog {
        id: fileDialog
        fileMode: FileDialog.OpenFile
        onAccepted: pageModel.audioPicked(fileDialog.selectedFile)
        onRejected: pageModel.audioPickCancelled()
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.tint(page.secondColor, "#d8ffffff") }
            GradientStop { position: 1.0; color: "#eef0f3" }
        }
    }

    Flickable {
        id: scroller
        objectName: "settingScroll"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bottomBar.top
        contentHeight: content.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            width: Math.min(scroller.width - 32, 940)
            x: (scroller.width - width) / 2
            y: 16
            spacing: 16

            // Header
            Rectangle {
                objectName: "settingHeader"
                Layout.fillWidth: true
                implicitHeight: header.implicitHeight + 32
                radius: 16
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: pageModel.mainColor }
                    GradientStop { position: 1.0; color: pageModel.headerEnd }
                }
                ColumnLayout {
                    id: header
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        ToolButton {
                            objectName: "backButton"
                            visible: pageModel.showBack
                            onClicked: pageModel.close()
                            contentItem: SvgIcon {
                                implicitWidth: 24
                                implicitHeight: 24
                                source: "qrc:/qt/qml/Morvex/Setting/icons/arrow_back.svg"
                                color: pageModel.headerInk
                                // The arrow points back in the page's reading direction.
                                transform: Scale { origin.x: 12; xScale: -1 }
                            }
                            background: Rectangle { radius: 18; color: "#33ffffff" }
                        }
                        SvgIcon {
                            Layout.preferredWidth: 28
                            Layout.preferredHeight: 28
                            source: "qrc:/qt/qml/Morvex/Setting/icons/settings.svg"
                            color: pageModel.headerInk
                        }
                        Text {
                            objectName: "pageTitle"
                            Layout.fillWidth: true
                            text: Loc.tr("Settings", Loc.revision)
                            font.pixelSize: 24
                            font.bold: true
                            color: pageModel.headerInk
                            horizontalAlignment: Text.AlignLeft
                        }
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: ["Fnt", "PrivateMsg", "Language"]
                            delegate: Rectangle {
                                id: tag
                                required property string modelData
                                width: tagText.implicitWidth + 24
                                height: 28
                                radius: 14
                                color: pageModel.headerTagGround
                                Text {
                                    id: tagText
                                    objectName: "headerTag_" + tag.modelData
                                    anchors.centerIn: parent
                                    text: Loc.tr(tag.modelData, Loc.revision)
                                    textFormat: Text.PlainText
                                    font.pixelSize: 12
                                    color: pageModel.headerInk
                                }
                            }
                        }
                    }
                }
            }

            // Font
            SettingSection {
                objectName: "fontSection"
                title: Loc.tr("Fnt", Loc.revision)
                subtitle: "تحكم بحجم النص وأسلوبه ولونه من مكان واحد."
                icon: "qrc:/qt/qml/Morvex/Setting/icons/text_fields.svg"
                accent: page.mainColor

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: preview.implicitHeight + 24
                    radius: 12
                    color: "#f6f7f9"
                    border.width: 1
                    border.color: "#d9dce1"
                    ColumnLayout {
                        id: preview
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 6
                        Text { text: "معاينة مباشرة"; font.pixelSize: 11; color: "#6b6b6b" }
                        Repeater {
                            model: ["نص تجريبي", "Text messages"]
                            delegate: Text {
                                required property string modelData
                                objectName: "previewLine"
                                text: modelData
                                textFormat: Text.PlainText
                                color: pageModel.textColor
                                font.pixelSize: pageModel.fontSize
                                font.weight: pageModel.bold ? Font.Black : Font.Normal
                                font.italic: pageModel.italic
                                font.underline: pageModel.underline
                            }
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Text { text: "كبير"; font.pixelSize: 12; color: "#6b6b6b" }
                    Item { Layout.fillWidth: true }
                    Text { objectName: "fontSizeText"; text: pageModel.fontSizeText; textFormat: Text.PlainText; font.pixelSize: 14; font.bold: true }
                    Item { Layout.fillWidth: true }
                    Text { text: "صغير"; font.pixelSize: 12; color: "#6b6b6b" }
                }
                Slider {
                    id: sizeSlider
                    objectName: "fontSizeSlider"
                    // Small on the left, under "صغير"; large on the right, under "كبير".
                    LayoutMirroring.enabled: false
                    Layout.fillWidth: true
                    from: 14
                    to: 25
                    stepSize: 1
                    snapMode: Slider.SnapAlways
                    value: pageModel.fontSize
                    onMoved: pageModel.setFontSize(sizeSlider.value)
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    StyleToggle { objectName: "underlineToggle"; Layout.fillWidth: true; Layout.preferredWidth: 1; text: "تحته خط"; on: pageModel.underline; accent: page.mainColor; activeInk: pageModel.accentInk; onClicked: pageModel.toggleUnderline() }
                    StyleToggle { objectName: "boldToggle"; Layout.fillWidth: true; Layout.preferredWidth: 1; text: "عريض"; on: pageModel.bold; accent: page.mainColor; activeInk: pageModel.accentInk; onClicked: pageModel.toggleBold() }
                    StyleToggle { objectName: "italicToggle"; Layout.fillWidth: true; Layout.preferredWidth: 1; text: "مائل"; on: pageModel.italic; accent: page.mainColor; activeInk: pageModel.accentInk; onClicked: pageModel.toggleItalic() }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    PageButton { objectName: "presetColorsButton"; Layout.fillWidth: true; Layout.preferredWidth: 1; text: "ألوان جاهزة"; fill: page.mainColor; ink: pageModel.accentInk; onClicked: presets.open() }
                    PageButton {
                        objectName: "customColorButton"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: "اختيار مخصص"
                        fill: page.mainColor
                        ink: pageModel.accentInk
                        onClicked: {
                            pageModel.startPicker(pageModel.textColor)
                            picker.open()
                        }
                    }
                }
            }

            // Private messages
            SettingSection {
                objectName: "privateSection"
                title: Loc.tr("PrivateMsg", Loc.revision)
                subtitle: "خيارات واضحة للخصوصية واستقبال الرسائل الخاصة."
                icon: "qrc:/qt/qml/Morvex/Setting/icons/lock.svg"
                accent: page.mainColor

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    ChoiceCard {
                        objectName: "rejectPrivateCard"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        title: Loc.tr("RejectAllPrivateMsg", Loc.revision)
                        selected: pageModel.privateRefused
                        accent: page.mainColor
                        onChosen: pageModel.choosePrivateMessages(true)
                    }
                    ChoiceCard {
                        objectName: "acceptPrivateCard"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        title: Loc.tr("AcceptAllPrivateMsg", Loc.revision)
                        selected: !pageModel.privateRefused
                        accent: page.mainColor
                        onChosen: pageModel.choosePrivateMessages(false)
                    }
                }
                SwitchTile {
                    objectName: "privateSoundTile"
                    title: Loc.tr("cancelNotificationForPrivateMessage", Loc.revision)
                    subtitle: "تقليل الإزعاج عند وصول الرسائل الخاصة."
                    checked: pageModel.privateSoundOff
                    accent: page.mainColor
                    onToggled: (on) => pageModel.setPrivateSoundOff(on)
                }
                SwitchTile {
                    objectName: "screenshotTile"
                    title: Loc.tr("PreventScreenDragForPrivateMessage", Loc.revision)
                    subtitle: "تعزيز الخصوصية داخل المحادثات الخاصة."
                    checked: pageModel.preventScreenshots
                    accent: page.mainColor
                    onToggled: (on) => pageModel.setPreventScreenshots(on)
                }
            }

            // General
            SettingSection {
                objectName: "generalSection"
                title: Loc.tr("General", Loc.revision)
                subtitle: "إعدادات التطبيق العامة والتنبيهات والسلوكيات اليومية."
                icon: "qrc:/qt/qml/Morvex/Setting/icons/tune.svg"
                accent: page.mainColor

                Repeater {
                    model: pageModel.generalTiles
                    delegate: SwitchTile {
                        id: generalTile
                        // The row's roles; the tile's own title, subtitle and icon take them.
                        required property var model
                        objectName: "generalTile_" + generalTile.model.key
                        title: generalTile.model.title
                        subtitle: generalTile.model.subtitle
                        icon: generalTile.model.icon
                        checked: generalTile.model.on
                        accent: page.mainColor
                        onToggled: (value) => pageModel.toggleGeneral(generalTile.model.key, value)
                    }
                }
            }

            // Microphone entry sound
            SettingSection {
                objectName: "audioSection"
                title: Loc.tr("AudioBioMetric", Loc.revision)
                subtitle: "خصص نغمة دخول المايك بصوتك أو باستخدام الصوت الافتراضي."
                accent: page.mainColor

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: audio.implicitHeight + 24
                    radius: 12
                    color: "#f6f7f9"
                    ColumnLayout {
                        id: audio
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 8
                        Text { Layout.fillWidth: true; text: "صوت دخول (طمرة) الميك:"; font.pixelSize: 14; font.bold: true; horizontalAlignment: Text.AlignLeft }
                        Text {
                            objectName: "micFileName"
                            Layout.fillWidth: true
                            text: pageModel.micFileName
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: pageModel.accentText
                            elide: Text.ElideMiddle
                            horizontalAlignment: Text.AlignLeft
                        }
                        Text {
                            Layout.fillWidth: true
                            text: "يمكنك اختيار ملف صوتي لا يتجاوز 15 ثانية ليعمل كنغمة دخول للمايك."
                            font.pixelSize: 12
                            color: "#6b6b6b"
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignLeft
                        }
                        RowLayout {
                            spacing: 10
                            PageButton {
                                objectName: "pickAudioButton"
                                text: "اختيار ملف"
                                glyph: "qrc:/qt/qml/Morvex/Setting/icons/mic.svg"
                                fill: page.mainColor
                                ink: pageModel.accentInk
                                onClicked: pageModel.pickAudio()
                            }
                            PageButton {
                                objectName: "deleteAudioButton"
                                visible: pageModel.hasMicPath
                                text: "حذف الصوت"
                                glyph: "qrc:/qt/qml/Morvex/Setting/icons/close.svg"
                                fill: "#c62828"
                                onClicked: pageModel.deleteAudio()
                            }
                        }
                    }
                }
            }

            // Language
            SettingSection {
                objectName: "languageSection"
                title: Loc.tr("Language", Loc.revision)
                subtitle: "بدّل لغة الواجهة بسرعة وبشكل أوضح."
                icon: "qrc:/qt/qml/Morvex/Setting/icons/language.svg"
                accent: page.mainColor

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    ChoiceCard {
                        objectName: "arabicCard"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        title: "العربية"
                        subtitle: "الواجهة العربية الكاملة"
                        selected: pageModel.languageChoice === 2
                        accent: page.mainColor
                        onChosen: pageModel.selectLanguage(2)
                    }
                    ChoiceCard {
                        objectName: "englishCard"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        title: "English"
                        subtitle: "Clean English interface"
                        selected: pageModel.languageChoice === 1
                        accent: page.mainColor
                        onChosen: pageModel.selectLanguage(1)
                    }
                }
            }

            SafetySection {
                model: pageModel
                accent: page.mainColor
                onManageBlocked: blockedDialog.open()
            }

            // Version
            SettingSection {
                objectName: "versionSection"
                title: "رقم النسخة"
                subtitle: "معلومات الإصدار الحالي للتطبيق."
                icon: "qrc:/qt/qml/Morvex/Setting/icons/info.svg"
                accent: page.mainColor
                Text { objectName: "versionText"; Layout.fillWidth: true; text: pageModel.versionText; textFormat: Text.PlainText; font.pixelSize: 28; font.bold: true; horizontalAlignment: Text.AlignLeft }
                Text { objectName: "buildText"; Layout.fillWidth: true; text: pageModel.buildText; textFormat: Text.PlainText; font.pixelSize: 12; color: "#6b6b6b"; horizontalAlignment: Text.AlignLeft }
            }
        }
    }

    Rectangle {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 64
        color: "white"
        Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: "#e3e5e8" }
        RowLayout {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 12
            PageButton {
                objectName: "closeButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: Loc.tr("Dism", Loc.revision)
                glyph: "qrc:/qt/qml/Morvex/Setting/icons/close.svg"
                fill: "#eceff1"
                ink: "#263238"
                onClicked: pageModel.close()
            }
            PageButton {
                objectName: "saveButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                enabled: !pageModel.saving
                text: Loc.tr("SaveC", Loc.revision)
                glyph: "qrc:/qt/qml/Morvex/Setting/icons/check.svg"
                fill: page.mainColor
                ink: pageModel.accentInk
                onClicked: pageModel.save()
            }
        }
    }

    BlockedUsersDialog { id: blockedDialog; model: pageModel }
    PresetColorsDialog {
        id: presets
        model: pageModel
        onPickerRequested: (start) => {
            pageModel.startPicker(start)
            picker.open()
        }
    }
    TextColorPicker { id: picker; model: pageModel }

    Popup {
        objectName: "uploadProgressDialog"
        visible: pageModel.uploading
        modal: true
        closePolicy: Popup.NoAutoClose
        padding: 24
        x: (page.width - width) / 2
        y: (page.height - height) / 2
        background: Rectangle { color: "white"; radius: 14 }
        ColumnLayout {
            spacing: 14
            Text { text: "نقوم برفع البصمه الان"; font.pixelSize: 15; Layout.alignment: Qt.AlignHCenter }
            BusyIndicator { running: pageModel.uploading; Layout.alignment: Qt.AlignHCenter }
        }
    }
}
