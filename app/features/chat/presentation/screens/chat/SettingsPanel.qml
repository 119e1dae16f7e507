// The settings page in the room's left column.
import QtQuick
import Morvex.Room
import Morvex.Setting

SettingPage {
    required property RoomView view

    mainColor: view.background1
    secondColor: view.background2
}
