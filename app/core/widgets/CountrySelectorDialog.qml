import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.Widgets

// The country selector: a search field and one check row per country whose Arabic name holds the
// search text. Globally banned countries are red and bold and cannot be changed.
Popup {
    id: root

    required property CountrySelector selector

    objectName: "countrySelectorDialog"
    modal: true
    padding: 24
    width: parent ? Math.max(280, parent.width - 80) : 560
    height: parent ? parent.height - 48 : 600
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0

    onClosed: root.destroy()

    background: Rectangle {
        color: "white"
        radius: 4
        border.width: 1
        border.color: "#26000000"
    }

    ColumnLayout {
        anchors.fill: parent
        // Arabic texts: the dialog reads right to left.
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 10

        Text {
            Layout.fillWidth: true
            text: "اختر الدول"
            color: "#1F1F1F"
            font.family: Fonts.roboto
            font.pixelSize: 22
            horizontalAlignment: Text.AlignLeft
        }

        TextField {
            id: search
            objectName: "countrySearch"
            Layout.fillWidth: true
            placeholderText: "بحث..."
            font.family: Fonts.roboto
            font.pixelSize: 14
            // Laid out in absolute terms: the icon and the text start at the right.
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            rightPadding: 44
            leftPadding: 12
            horizontalAlignment: TextInput.AlignRight
            onTextChanged: root.selector.searchText = text
            background: Rectangle {
                implicitHeight: 44
                radius: 4
                border.color: search.activeFocus ? "#1E88E5" : "#9E9E9E"
                border.width: search.activeFocus ? 2 : 1
                SvgIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    width: 20
                    height: 20
                    source: Assets.url("assets/images/search.svg")
                    color: "#5F6368"
                }
            }
        }

        ListView {
            id: rows
            objectName: "countryRows"
            // No current row: a list keeps an unseen highlight on it, which chases the row at every
            // move and keeps the window drawing frames while it does.
            currentIndex: -1
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.selector.rows
            reuseItems: true
            ScrollBar.vertical: ScrollBar {}
            delegate: CountryCheckRow {
                onCheckRequested: (row, checked) => root.selector.setChecked(row, checked)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            DialogTextButton {
                objectName: "countrySelectorCancel"
                label: "إلغاء"
                onClicked: {
                    root.selector.cancel()
                    root.close()
                }
            }
            DialogTextButton {
                objectName: "countrySelectorConfirm"
                label: "تأكيد"
                onClicked: {
                    root.selector.confirm()
                    root.close()
                }
            }
        }
    }
}
