pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.Localization
import Morvex.Setting

// The preset text colours: a swatch opens the colour picker at that colour, "MoreColors" at the
// current one. A swatch does not set the colour by itself.
Popup {
    id: dialog

    required property SettingPageModel model
    signal pickerRequested(color start)

    objectName: "presetColorsDialog"
    modal: true
    padding: 20
    width: 380
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0

    background: Rectangle { color: "white"; radius: 14 }

    ColumnLayout {
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 14

        Text { Layout.fillWidth: true; text: "ألوان جاهزة"; font.pixelSize: 17; font.bold: true; horizontalAlignment: Text.AlignLeft }
        Text {
            Layout.fillWidth: true
            text: "اختر لونًا سريعًا للنص أو افتح منتقي الألوان الكامل."
            font.pixelSize: 12
            color: "#6b6b6b"
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
        }
        GridLayout {
            columns: 6
            columnSpacing: 10
            rowSpacing: 10
            Layout.alignment: Qt.AlignHCenter
            Repeater {
                model: dialog.model.presetColors
                delegate: Rectangle {
                    id: swatch
                    required property color modelData
                    objectName: "presetSwatch"
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                    radius: 22
                    color: swatch.modelData
                    border.width: 1
                    border.color: "#33000000"
                    TapHandler {
                        onTapped: {
                            dialog.close()
                            dialog.pickerRequested(swatch.modelData)
                        }
                    }
                }
            }
        }
        PageButton {
            objectName: "moreColorsButton"
            Layout.fillWidth: true
            text: Loc.tr("MoreColors", Loc.revision)
            fill: dialog.model.mainColor
            ink: dialog.model.accentInk
            onClicked: {
                dialog.close()
                dialog.pickerRequested(dialog.model.textColor)
            }
        }
    }
}
