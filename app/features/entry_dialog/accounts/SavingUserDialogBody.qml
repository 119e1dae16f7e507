import QtQuick
import Morvex.EntryAccounts
import Morvex.Widgets

// One saved account: the delete icon at the start, then the name and the entry icon as one tap
// target that picks the account.
Item {
    id: root

    required property int index
    required property string name
    required property string iconPath
    required property bool deleting
    required property SavingUserList list

    objectName: "savingUserRow_" + root.name
    implicitHeight: 44

    Row {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        spacing: 6

        Item {
            objectName: "deleteAccount"
            width: 32
            height: parent.height
            enabled: !root.deleting
            opacity: enabled ? 1 : 0.35

            Image {
                anchors.centerIn: parent
                width: 20
                height: 20
                sourceSize.width: 40
                sourceSize.height: 40
                source: "qrc:/qt/qml/Morvex/EntryAccounts/images/delete.svg"
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.list.remove(root.index)
            }
        }

        Item {
            objectName: "pickAccount"
            width: parent.width - 38
            height: parent.height

            Text {
                objectName: "accountName"
                anchors.left: parent.left
                anchors.right: accountIcon.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: root.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignRight
                // Names read right to left.
                LayoutMirroring.enabled: false
                font.family: Fonts.roboto + ", " + Fonts.arabic + ", " + Fonts.emoji
                font.pixelSize: 14
                font.weight: Font.Medium
            }
            Image {
                id: accountIcon
                objectName: "accountIcon"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: 25
                width: 25
                fillMode: Image.PreserveAspectCrop
                source: root.iconPath
                asynchronous: true
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.list.pick(root.index)
            }
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: "#E0E0E0"
    }
}
