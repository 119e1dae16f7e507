// The red bar at the foot of the left panel while the server bans the user or withholds rights:
// the ban text and, for a ban with an end, the countdown.
import QtQuick
import Morvex.Localization
import Morvex.Room

Rectangle {
    id: bar
    objectName: "stopServerBar"
    required property RoomView room
    visible: room.stopBannerVisible
    height: visible ? 36 : 0
    color: "red"

    Row {
        anchors.centerIn: parent
        spacing: 5
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        Text {
            objectName: "stopText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, bar.width - 24 - (countdown.visible ? countdown.width + 5 : 0))
            text: Loc.tr(bar.room.bannedWithoutEnd ? "UserBannedFromServer" : "UserBanedForPeriodOfTime", Loc.revision)
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 15
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 12
            elide: Text.ElideRight
        }
        Text {
            id: countdown
            objectName: "stopCountdown"
            anchors.verticalCenter: parent.verticalCenter
            visible: !bar.room.bannedWithoutEnd
            text: bar.room.stopCountdown
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 15
            LayoutMirroring.enabled: false
        }
    }
    TapHandler { onLongPressed: bar.room.showStopDetails() }
}
