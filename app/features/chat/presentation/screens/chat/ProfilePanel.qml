// A member's profile in place of the user list.
import QtQuick
import Morvex.Room
import Morvex.Profile

UserProfile {
    required property RoomView view

    form: "panel"
    meeting: view.isMeeting
    user: view.profileUser
    roomId: view.roomId
    color1: view.background1
    color2: view.background2
    fontColor: view.fontColor
}
