pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Morvex.RoomAdmin

// The country-ban dialog: every country with a check box (globally banned ones in bold red and
// not choosable), the room's current bans pre-selected; an empty choice asks before clearing.
Popup {
    id: dialog
    objectName: "countryBanDialog"
    required property BlockedController controller
    property color mainColor: "black"
    property color fontColor: "white"
    modal: true
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, (parent ? parent.width : 360) - 20)
    height: Math.min(480, (parent ? parent.height : 480) - 40)
    closePolicy: Popup.CloseOnEscape

    Connections {
        target: dialog.controller
        function onCountryDialogClosed() { dialog.close() }
        function onConfirmClearRequested() { confirmClear.open() }
    }

    // Built at once on purpose: the popup's code reaches its inner ids before it opens.
    contentItem: ColumnLayout { // qmllint disable
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 8
        Text {
            text: "حظر الدول"
            font.bold: true
            font.pixelSize: 16
            Layout.alignment: Qt.AlignHCenter
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusyIndicator {
                objectName: "countriesLoading"
                anchors.centerIn: parent
                running: dialog.controller.countriesLoading
                visible: running
            }
            Text {
                objectName: "countriesError"
                anchors.centerIn: parent
                width: parent.width - 20
                visible: dialog.controller.countriesError !== ""
                text: dialog.controller.countriesError
                textFormat: Text.PlainText
                color: "red"
                font.bold: true
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
            ListView {
                objectName: "countryList"
                // No current row: a list keeps an unseen highlight on it, which chases the row at every
                // move and keeps the window drawing frames while it does.
                currentIndex: -1
                anchors.fill: parent
                visible: !dialog.controller.countriesLoading && dialog.controller.countriesError === ""
                clip: true
                model: dialog.controller.countries
                delegate: Item {
                    id: country
                    required property var modelData
                    readonly property bool checked: modelData.chosen
                    objectName: "country_" + modelData.code
                    width: ListView.view.width
                    height: 44
                    enabled: !modelData.globallyBanned
                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: 6
                        spacing: 8
                        CheckBox {
                            checked: country.checked
                            focusPolicy: Qt.NoFocus
                            onClicked: dialog.controller.toggleCountry(country.modelData.code)
                        }
                        Text {
                            Layout.fillWidth: true
                            text: country.modelData.label
                            textFormat: Text.PlainText
                            font.bold: country.modelData.globallyBanned
                            color: country.modelData.globallyBanned ? "red" : "black"
                            horizontalAlignment: Text.AlignLeft
                            TapHandler { onTapped: dialog.controller.toggleCountry(country.modelData.code) }
                        }
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "countryBanSave"
                text: "حفظ"
                Layout.fillWidth: true
                enabled: !dialog.controller.countriesLoading && !dialog.controller.countriesSaving
                         && dialog.controller.countriesError === ""
                palette.button: dialog.mainColor
                palette.buttonText: dialog.fontColor
                onClicked: dialog.controller.saveCountryChoice(false)
            }
            Button {
                objectName: "countryBanCancel"
                text: "إلغاء"
                Layout.fillWidth: true
                onClicked: dialog.close()
            }
        }
    }

    ConfirmDialog {
        id: confirmClear
        objectName: "countryBanConfirm"
        question: "لم تختر أي دولة: إلغاء حظر جميع الدول؟"
        onAccepted: dialog.controller.saveCountryChoice(true)
    }
}
