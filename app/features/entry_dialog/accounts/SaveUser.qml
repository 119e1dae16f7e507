import QtQuick
import QtQuick.Templates as T
import Morvex.EntryAccounts

// The arrow at the start of the name row: opens the saved accounts and, whenever that list closes,
// puts GeneralInfo's cached name and passwords back into the entry dialog's fields.
Item {
    id: root

    required property T.TextField nameField
    required property T.TextField roomPasswordField
    required property T.TextField filePasswordField

    signal closed()

    objectName: "saveUserButton"
    width: 36
    implicitHeight: 40

    Image {
        anchors.centerIn: parent
        width: 20
        height: 20
        sourceSize.width: 40
        sourceSize.height: 40
        source: "qrc:/qt/qml/Morvex/EntryAccounts/images/down_arrow.svg"
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            // The list takes the keyboard from the dialog's fields.
            root.forceActiveFocus()
            list.open()
        }
    }

    SavingUser {
        id: list
        onClosed: {
            root.nameField.text = EntryDataCache.userName()
            root.filePasswordField.text = EntryDataCache.filePassword()
            root.roomPasswordField.text = EntryDataCache.roomPassword()
            root.closed()
        }
    }
}
