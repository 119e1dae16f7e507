import QtQuick
import QtQuick.Templates as T
import Morvex.EntryAccounts
import Morvex.Localization
import Morvex.Widgets

// "Save" at the bottom of the entry dialog: keeps the fields' name and passwords with the chosen
// entry icon as a saved account.
Item {
    id: root

    required property T.TextField nameField
    required property T.TextField roomPasswordField
    required property T.TextField filePasswordField
    property color textColor: "black"
    readonly property alias isSaving: saveState.isSaving

    objectName: "entryDialogSaveBtn"
    implicitWidth: content.implicitWidth + 16
    implicitHeight: 40
    enabled: !saveState.isSaving
    opacity: enabled ? 1 : 0.5

    EntryDialogSaveState {
        id: saveState
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Loc.tr("Save", Loc.revision)
            color: root.textColor
            font.family: Fonts.roboto
            font.pixelSize: 18
            font.bold: true
        }
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            sourceSize.width: 44
            sourceSize.height: 44
            source: "qrc:/qt/qml/Morvex/EntryAccounts/images/save.svg"
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: saveState.save(root.nameField.text, root.roomPasswordField.text, root.filePasswordField.text)
    }
}
