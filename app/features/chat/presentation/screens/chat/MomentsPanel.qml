// The moments of all rooms in place of the user list; back only clears the flag.
import QtQuick
import Morvex.Room
import Morvex.Moments

GlobalMomentsScreen {
    required property RoomView view

    hasBack: true
    roomId: view.roomId
    token: view.ownToken
    memberId: view.ownMemberId
    userId: view.ownUserId
    color1: view.background1
    color2: view.background2
    fontColor: view.fontColor
    onBack: view.closeMoments()
}
