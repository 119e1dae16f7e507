import QtQuick
import QtQuick.Controls.Basic
import Morvex.RoomComposer

// The countdown of a stopped service, in white, left to right.
// Properties:
//   endTime (int)   the end, milliseconds since the epoch; only the first value given counts.
Label {
    id: root
    objectName: "dashBoardStopTimer"

    property double endTime: 0

    LayoutMirroring.enabled: false
    color: "white"
    font.pixelSize: 14
    text: countdown.text
    textFormat: Text.PlainText

    StopCountdown {
        id: countdown
        endTime: root.endTime
    }
}
