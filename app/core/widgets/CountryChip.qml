import QtQuick
import QtQuick.Layouts
import Morvex.Widgets

// One chosen country of the country-ban dialog: its Arabic name and a delete mark.
Rectangle {
    id: chip

    required property int index
    required property string nameAr

    signal removeRequested(int row)

    y: ListView.view ? (ListView.view.height - height) / 2 : 0
    height: 36
    width: chipRow.implicitWidth + 24
    radius: 8
    color: "#F1F3F4"
    border.color: "#C4C7C5"

    RowLayout {
        id: chipRow
        anchors.centerIn: parent
        spacing: 6

        Text {
            text: chip.nameAr
            textFormat: Text.PlainText
            color: "#1F1F1F"
            font.family: Fonts.roboto
            font.pixelSize: 14
        }

        SvgIcon {
            objectName: "countryChipDelete"
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            source: Assets.url("assets/images/cancel.svg")
            color: "#5F6368"

            MouseArea {
                anchors.fill: parent
                anchors.margins: -4
                cursorShape: Qt.PointingHandCursor
                onClicked: chip.removeRequested(chip.index)
            }
        }
    }
}
