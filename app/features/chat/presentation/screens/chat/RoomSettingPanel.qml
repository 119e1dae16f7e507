// The room settings hub in the room's left column.
import QtQuick
import Morvex.Room
import Morvex.RoomAdmin

RoomSettingPage {
    required property RoomView view
    readonly property var inputs: view.roomSettingInputs

    inPanel: true
    roomId: inputs.roomId
    color: inputs.color
    user: inputs.user
    roomModel: inputs.roomModel
    onCloseRequested: view.switchRoomSetting()
    onAccountEditorRequested: (account) => view.openAccountEditor(account)
}
