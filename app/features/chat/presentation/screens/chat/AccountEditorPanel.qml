// The account editor beside the settings hub, whose accounts page saves it.
import QtQuick
import Morvex.Room
import Morvex.RoomAdmin

AccountEditorPage {
    required property RoomView view
    required property Loader hubSlot
    // The hub of the open settings panel; the editor's slot opens only while there is one.
    readonly property RoomSettingController hub: (hubSlot.item as RoomSettingPage)?.hub ?? null
    readonly property var inputs: view.roomSettingInputs

    user: inputs.user
    account: view.editedAccount
    roomRecord: hub?.roomRecord ?? ({})
    mainColor: hub?.mainColor ?? "black"
    secondColor: hub?.secondColor ?? "black"
    fontColor: hub?.fontColor ?? "white"
    onCloseRequested: view.closeAccountEditor()
}
