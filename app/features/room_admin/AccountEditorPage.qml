pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.RoomAdmin

// The account editor panel: user name, a write-only password, the role with the master's kind,
// the locked flag and the 17 permission switches, saved through the shown accounts page.
Item {
    id: root
    objectName: "accountEditorPage"
    property var user: ({})
    // The account to edit; an empty map makes a new one.
    property var account: ({})
    property var roomRecord: ({})
    property color mainColor: "black"
    property color secondColor: "black"
    property color fontColor: "white"
    readonly property AddAccountController controller: editor
    signal closeRequested()

    AddAccountController {
        id: editor
        onCloseRequested: root.closeRequested()
    }
    Component.onCompleted: editor.setup(root.user, root.account, root.roomRecord)

    function colorOf(code) {
        const colors = root.roomRecord && root.roomRecord.colors ? root.roomRecord.colors : ({})
        const parts = String(colors[code] ?? "0|0|0").split("|")
        return Qt.rgba((parseInt(parts[0]) & 255) / 255, (parseInt(parts[1]) & 255) / 255, (parseInt(parts[2]) & 255) / 255, 1)
    }

    Rectangle { anchors.fill: parent; color: "white" }

    ColumnLayout {
        anchors.fill: parent
        spacing: 6
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        SweepBar {
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            firstColor: root.secondColor
            secondColor: root.mainColor
            Row {
                anchors.fill: parent
                anchors.margins: 10
                spacing: 10
                Text {
                    objectName: "editorBack"
                    text: "→"
                    color: "white"
                    font.pixelSize: 22
                    TapHandler { onTapped: root.closeRequested() }
                }
                Text { text: "إضافة حساب"; color: "white"; font.pixelSize: 16; font.bold: true }
            }
        }
        TextField {
            objectName: "editorUsername"
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            placeholderText: "اسم المستخدم"
            horizontalAlignment: TextInput.AlignRight
            font.bold: true
            color: editor.roleColor
            text: editor.username
            onTextEdited: editor.username = text
        }
        TextField {
            objectName: "editorPassword"
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            // Stored passwords are never shown: empty leaves the stored one unchanged.
            placeholderText: editor.isNew ? "كلمة المرور" : "كلمة مرور جديدة (فارغ = بدون تغيير)"
            horizontalAlignment: TextInput.AlignRight
            echoMode: TextInput.Password
            font.bold: true
            text: editor.password
            onTextEdited: editor.password = text
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            ComboBox {
                id: roleBox
                objectName: "editorRole"
                Layout.preferredWidth: 160
                model: editor.offeredRoles
                // The role list arrives as a JavaScript array at run time, which the linter cannot see.
                currentIndex: editor.offeredRoles.indexOf(editor.chosenRole) // qmllint disable
                onActivated: (index) => editor.chooseRole(editor.offeredRoles[index])
                font.bold: true
                font.pixelSize: 18
                // Each role in its room colour, the chosen one too.
                contentItem: Text {
                    objectName: "editorRoleText"
                    leftPadding: 8
                    text: roleBox.displayText
                    textFormat: Text.PlainText
                    font: roleBox.font
                    color: roleBox.currentIndex >= 0 ? editor.offeredRoleColors[roleBox.currentIndex] : "black"
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                delegate: ItemDelegate {
                    id: roleItem
                    required property int index
                    required property string modelData
                    objectName: "editorRoleItem" + index
                    width: ListView.view ? ListView.view.width : implicitWidth
                    highlighted: roleBox.highlightedIndex === index
                    contentItem: Text {
                        text: roleItem.modelData
                        textFormat: Text.PlainText
                        font: roleBox.font
                        color: editor.offeredRoleColors[roleItem.index]
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
            RadioButton {
                id: kindYoung
                objectName: "kindYoung"
                visible: editor.chosenRole === "Master"
                text: "شاب"
                checked: editor.masterKind === 1
                onClicked: editor.masterKind = 1
                contentItem: Text { text: kindYoung.text; textFormat: Text.PlainText; color: root.colorOf("1"); font.bold: true; font.pixelSize: 18; leftPadding: kindYoung.indicator.width + 4; verticalAlignment: Text.AlignVCenter }
            }
            RadioButton {
                id: kindGirl
                objectName: "kindGirl"
                visible: editor.chosenRole === "Master"
                text: "بنت"
                checked: editor.masterKind === 2
                onClicked: editor.masterKind = 2
                contentItem: Text { text: kindGirl.text; textFormat: Text.PlainText; color: root.colorOf("5"); font.bold: true; font.pixelSize: 18; leftPadding: kindGirl.indicator.width + 4; verticalAlignment: Text.AlignVCenter }
            }
            Item { Layout.fillWidth: true }
        }
        Row {
            Layout.leftMargin: 10
            spacing: 6
            Text { text: "قفل الجهاز"; anchors.verticalCenter: parent.verticalCenter }
            CheckBox {
                objectName: "editorLocked"
                checked: editor.locked
                onToggled: editor.locked = checked
            }
        }
        Text { Layout.leftMargin: 10; text: "الصلاحيات"; font.bold: true }
        ListView {
            objectName: "editorSwitches"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: editor.switches
            delegate: RowLayout {
                id: switchRow
                required property var modelData
                width: ListView.view.width
                height: 36
                Text {
                    Layout.leftMargin: 10
                    Layout.fillWidth: true
                    text: switchRow.modelData.label
                    textFormat: Text.PlainText
                    color: switchRow.modelData.labelColor
                }
                CheckBox {
                    objectName: "switch" + switchRow.modelData.position
                    checked: switchRow.modelData.on
                    opacity: switchRow.modelData.editable ? 1 : 0.5
                    onToggled: {
                        editor.toggleSwitch(switchRow.modelData.position, checked)
                        checked = Qt.binding(() => switchRow.modelData.on)
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            Button {
                objectName: "editorSave"
                Layout.fillWidth: true
                text: "اضافة"
                palette.button: root.secondColor
                palette.buttonText: root.fontColor
                onClicked: editor.save()
            }
            Button {
                objectName: "editorCancel"
                Layout.fillWidth: true
                text: "الغاء"
                palette.button: root.mainColor
                palette.buttonText: root.fontColor
                onClicked: root.closeRequested()
            }
        }
    }

    ProgressOverlay { view: editor.progress }
}
