import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.Widgets

// The country-ban dialog: a button that opens the selector, the chosen countries as chips, and
// "إلغاء" / "حفظ التغييرات". Its texts are Arabic, so it reads right to left.
Popup {
    id: root

    required property CountryBanDialogState dialog

    readonly property real areaHeight: parent ? parent.height : 680

    objectName: "countryBanDialog"
    modal: true
    padding: 24
    width: parent ? Math.max(280, parent.width - 80) : 560
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(24, (parent.height - height) / 2) : 0

    onClosed: dialog?.dismissed()

    Connections {
        target: root.dialog
        function onCloseRequested() { root.close() }
    }

    background: Rectangle {
        color: "white"
        radius: 4
        border.width: 1
        border.color: "#26000000"
    }

    Component {
        id: selectorView
        CountrySelectorDialog {}
    }

    ColumnLayout {
        anchors.fill: parent
        // Arabic texts: the dialog reads right to left.
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 16

        Text {
            objectName: "countryBanTitle"
            Layout.fillWidth: true
            text: "حظر الدول"
            color: "#1F1F1F"
            font.family: Fonts.roboto
            font.pixelSize: 22
            horizontalAlignment: Text.AlignLeft
        }

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.round(root.areaHeight * 0.6) - 140

            BusyIndicator {
                objectName: "countryBanSpinner"
                anchors.centerIn: parent
                running: root.dialog?.loading ?? false
                visible: running
            }

            ColumnLayout {
                anchors.fill: parent
                spacing: 12
                visible: !(root.dialog?.loading ?? true)

                Button {
                    id: chooseButton
                    objectName: "countryBanChoose"
                    Layout.alignment: Qt.AlignLeft
                    onClicked: {
                        const selector = root.dialog.showCountrySelector()
                        const view = selectorView.createObject(root.parent, { selector: selector })
                        view.open()
                    }
                    contentItem: RowLayout {
                        spacing: 8
                        SvgIcon {
                            Layout.preferredWidth: 18
                            Layout.preferredHeight: 18
                            source: Assets.url("assets/images/flag.svg")
                            color: "white"
                        }
                        Text {
                            text: "إختر الدول"
                            color: "white"
                            font.family: Fonts.roboto
                            font.pixelSize: 14
                            font.weight: Font.Medium
                        }
                    }
                    background: Rectangle {
                        implicitHeight: 40
                        radius: 20
                        color: chooseButton.down ? "#1565C0" : (chooseButton.hovered ? "#1976D2" : "#1E88E5")
                    }
                }

                ListView {
                    id: chips
                    objectName: "countryBanChips"
                    // No current row: a list keeps an unseen highlight on it, which chases the row at every
                    // move and keeps the window drawing frames while it does.
                    currentIndex: -1
                    Layout.fillWidth: true
                    Layout.preferredHeight: 50
                    orientation: ListView.Horizontal
                    spacing: 8
                    clip: true
                    model: root.dialog?.selected ?? null
                    delegate: CountryChip {
                        onRemoveRequested: row => root.dialog.removeSelected(row)
                    }
                }

                Item { Layout.fillHeight: true }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            DialogTextButton {
                objectName: "countryBanCancel"
                label: "إلغاء"
                onClicked: root.dialog.cancel()
            }
            DialogTextButton {
                objectName: "countryBanSave"
                label: "حفظ التغييرات"
                enabled: !(root.dialog?.loading ?? true)
                onClicked: root.dialog.save()
            }
        }
    }
}
