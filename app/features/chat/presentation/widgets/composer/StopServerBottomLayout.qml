import QtQuick
import QtQuick.Controls.Basic
import Morvex.Localization
import Morvex.RoomComposer

// The red banner of a user stopped by the server: banned for good (stop remaining -1), or for a
// time with the countdown.
// Properties:
//   stopRemaining (int)   the own record's "server_stop_remaining" in milliseconds.
//   serverNow (int)       the own record's "server_now", milliseconds since the epoch.
Rectangle {
    id: root
    objectName: "stopServerBottomLayout"

    property double stopRemaining: 0
    property double serverNow: 0

    implicitWidth: 400
    implicitHeight: 40
    color: "#c62828"

    Row {
        anchors.centerIn: parent
        spacing: 8
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        layoutDirection: Qt.RightToLeft

        Label {
            objectName: "stopServerText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.stopRemaining === -1 ? Loc.tr("UserBannedFromServer", Loc.revision)
                                            : Loc.tr("UserBanedForPeriodOfTime", Loc.revision)
            color: "white"
            font.pixelSize: 14
        }
        DashBoardStopTimer {
            objectName: "stopServerTimer"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.stopRemaining !== -1
            endTime: root.stopRemaining + root.serverNow
        }
    }
}
