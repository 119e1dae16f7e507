import QtQuick
import QtQuick.Controls.Basic
import Morvex.Widgets

// One country of the selector: "name (code)" and its box; a globally banned country is red and
// bold and cannot be changed.
CheckDelegate {
    id: row

    required property int index
    required property string label
    required property bool picked
    required property bool globallyBanned

    signal checkRequested(int row, bool checked)

    width: ListView.view ? ListView.view.width : implicitWidth
    text: label
    checkState: picked ? Qt.Checked : Qt.Unchecked
    enabled: !globallyBanned
    onToggled: row.checkRequested(row.index, row.checkState === Qt.Checked)

    contentItem: Text {
        text: row.label
        textFormat: Text.PlainText
        color: row.globallyBanned ? "#F44336" : "#1F1F1F"
        font.family: Fonts.roboto
        font.pixelSize: 15
        font.bold: row.globallyBanned
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
    }
}
