import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.Welcome

// The first-run language choice: modal, closed only by a choice. Its texts are bilingual, so its
// layout does not mirror.
Popup {
    id: dialog

    required property SplashViewModel viewModel

    modal: true
    closePolicy: Popup.NoAutoClose
    width: 440
    padding: 24

    background: Rectangle {
        color: "white"
        radius: 12
        border.width: 1
        border.color: "#1F000000"
    }

    contentItem: ColumnLayout {
        spacing: 12
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        Text {
            objectName: "languageTitle"
            Layout.fillWidth: true
            text: dialog.viewModel.languageTitle
            textFormat: Text.PlainText
            color: "#1F1F1F"
            font.pixelSize: 20
            font.bold: true
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "languageHint"
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: dialog.viewModel.languageHint
            textFormat: Text.PlainText
            color: "#424242"
            font.pixelSize: 15
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "languageHintArabic"
            Layout.fillWidth: true
            text: dialog.viewModel.languageHintArabic
            textFormat: Text.PlainText
            color: "#424242"
            font.pixelSize: 15
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 12
            spacing: 8

            LanguageButton {
                objectName: "languageEnglish"
                text: dialog.viewModel.englishLabel
                onClicked: dialog.viewModel.chooseLanguage("en")
            }

            LanguageButton {
                objectName: "languageArabic"
                text: dialog.viewModel.arabicLabel
                onClicked: dialog.viewModel.chooseLanguage("ar")
            }
        }
    }
}
