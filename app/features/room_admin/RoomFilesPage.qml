pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.RoomAdmin

// The member-files page: the page-password gate (privileged viewers skip it), the files with
// their kind, and the edit dialog of a file's name and entry password.
Item {
    id: root
    objectName: "roomFilesPage"
    property string roomId
    property var user: ({})
    property color mainColor: "black"
    property color secondColor: "black"
    property color fontColor: "white"
    readonly property RoomFilesController controller: files

    // A file's avatar: the first character of its name in a circle of the main colour.
    component FileAvatar: Rectangle {
        id: avatar
        required property string name
        required property color tint
        implicitWidth: 64
        implicitHeight: 64
        radius: 32
        color: Qt.rgba(tint.r, tint.g, tint.b, 0.18)
        border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.35)
        Text {
            anchors.centerIn: parent
            text: avatar.name.charAt(0)
            textFormat: Text.PlainText
            color: avatar.tint
            font.pixelSize: 24
            font.bold: true
        }
    }

    RoomFilesController {
        id: files
        onFileSaved: editDialog.close()
    }
    Component.onCompleted: {
        files.setup(root.roomId, root.user, root.mainColor, root.fontColor)
        files.onInit()
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(root.mainColor.r, root.mainColor.g, root.mainColor.b, 0.15)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            color: root.mainColor
            Text {
                anchors.centerIn: parent
                text: "لوحة ادارة الملفات"
                color: root.fontColor
                font.pixelSize: 16
                font.bold: true
            }
            Text {
                objectName: "filesCount"
                visible: files.unlocked
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "المجموع: [" + files.files.length + "]"
                textFormat: Text.PlainText
                color: root.fontColor
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusyIndicator {
                anchors.centerIn: parent
                running: files.loading
                visible: running
            }
            Column {
                objectName: "filesGate"
                visible: !files.unlocked && !files.loading
                anchors.centerIn: parent
                width: Math.min(420, parent.width - 20)
                spacing: 10
                Text {
                    width: parent.width
                    text: "أدخل رمز صفحة إدارة الملفات"
                    color: root.mainColor
                    font.pixelSize: 16
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
                TextField {
                    id: gateField
                    objectName: "filesGateField"
                    width: parent.width
                    placeholderText: "رمز الصفحه؟"
                    echoMode: TextInput.Password
                    onAccepted: files.unlockFromGate(text)
                }
                Button {
                    objectName: "filesGateEnter"
                    width: parent.width
                    text: "دخول"
                    palette.button: root.mainColor
                    palette.buttonText: root.fontColor
                    onClicked: files.unlockFromGate(gateField.text)
                }
            }
            // Privileged viewers change the page password from the top of the list.
            Button {
                id: pagePasswordButton
                objectName: "filesPagePasswordButton"
                visible: files.privileged && files.unlocked && !files.loading
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                text: "🔒 تغيير رمز الصفحة"
                palette.button: root.mainColor
                palette.buttonText: root.fontColor
                onClicked: passwordDialog.open()
            }
            ListView {
                objectName: "filesList"
                // No current row: a list keeps an unseen highlight on it, which chases the row at every
                // move and keeps the window drawing frames while it does.
                currentIndex: -1
                anchors.top: pagePasswordButton.visible ? pagePasswordButton.bottom : parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: files.unlocked && !files.loading
                clip: true
                flickableDirection: Flickable.VerticalFlick
                // Pulled down past its top and let go, the list loads again with the kept page
                // password.
                onDragEnded: if (verticalOvershoot < -60) files.reload()
                model: files.files
                delegate: Rectangle {
                    id: fileRow
                    required property var modelData
                    required property int index
                    objectName: "fileRow" + index
                    width: ListView.view.width
                    height: 76
                    color: Qt.rgba(1, 1, 1, 0.62)
                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: 6
                        spacing: 10
                        FileAvatar { name: String(fileRow.modelData.username); tint: root.mainColor }
                        Text {
                            objectName: "fileRowName"
                            Layout.fillWidth: true
                            text: fileRow.modelData.username
                            textFormat: Text.PlainText
                            color: root.mainColor
                            font.pixelSize: 16
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        Text {
                            text: fileRow.modelData.kind
                            textFormat: Text.PlainText
                            color: root.mainColor
                            font.pixelSize: 16
                            font.weight: Font.ExtraBold
                        }
                    }
                    TapHandler {
                        onTapped: {
                            editDialog.file = fileRow.modelData
                            editDialog.open()
                        }
                    }
                }
                Text {
                    anchors.centerIn: parent
                    visible: files.files.length === 0
                    text: "لا توجد ملفات موجهة لهذه الغرفة"
                    color: root.mainColor
                    font.bold: true
                }
            }
        }
    }

    Dialog {
        id: editDialog
        objectName: "fileEditDialog"
        property var file: ({})
        anchors.centerIn: parent
        width: Math.min(500, root.width - 20)
        modal: true
        // The title band: the file's avatar, its name over its kind.
        header: Rectangle {
            objectName: "fileEditTitle"
            implicitHeight: 76
            color: root.mainColor
            RowLayout {
                anchors.fill: parent
                anchors.margins: 6
                spacing: 10
                LayoutMirroring.enabled: true
                LayoutMirroring.childrenInherit: true
                FileAvatar {
                    name: String(editDialog.file.username ?? "")
                    tint: root.mainColor
                    color: Qt.rgba(root.fontColor.r, root.fontColor.g, root.fontColor.b, 0.85)
                }
                Column {
                    Layout.fillWidth: true
                    Text {
                        objectName: "fileEditTitleName"
                        width: parent.width
                        text: editDialog.file.username ?? ""
                        textFormat: Text.PlainText
                        color: root.fontColor
                        font.pixelSize: 16
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "fileEditTitleKind"
                        text: editDialog.file.kind ?? ""
                        textFormat: Text.PlainText
                        color: root.fontColor
                        font.pixelSize: 12
                    }
                }
            }
        }
        // The stored password and change code are never shown: the password field is for a new
        // one (empty keeps it), the code shows only that there is one.
        onOpened: {
            nameField.text = file.username
            passwordField.text = ""
            codeField.text = file.hasCode ? "••••••" : ""
        }
        // Built at once on purpose: the popup's code reaches its inner ids before it opens.
        contentItem: Column { // qmllint disable
            spacing: 8
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            Text { text: editDialog.file.expiry ?? ""; textFormat: Text.PlainText; color: root.mainColor }
            TextField { id: nameField; objectName: "fileName"; width: parent.width; placeholderText: "اسم الملف" }
            TextField {
                id: passwordField
                objectName: "filePassword"
                width: parent.width
                placeholderText: "رمز دخول الملف"
                echoMode: TextInput.Password
            }
            TextField { id: codeField; objectName: "fileCode"; width: parent.width; placeholderText: "🔒 كود تغيير الرمز"; readOnly: true }
            Row {
                spacing: 8
                Button {
                    objectName: "fileSave"
                    text: "حفظ"
                    enabled: !files.saving
                    onClicked: files.saveFile(editDialog.file.id, passwordField.text, nameField.text)
                }
                Button { objectName: "fileCancel"; text: "إلغاء"; onClicked: editDialog.close() }
            }
        }
    }

    Dialog {
        id: passwordDialog
        objectName: "filesPagePasswordDialog"
        anchors.centerIn: parent
        width: Math.min(400, root.width - 20)
        modal: true
        onOpened: pagePasswordField.text = ""
        // Built at once on purpose: the popup's code reaches its inner ids before it opens.
        contentItem: Column { // qmllint disable
            spacing: 8
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            Text {
                width: parent.width
                text: "تغيير رمز صفحة إدارة الملفات"
                font.pixelSize: 16
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
            }
            TextField {
                id: pagePasswordField
                objectName: "filesPagePasswordField"
                width: parent.width
                placeholderText: "الرمز الجديد"
                echoMode: TextInput.Password
            }
            Row {
                spacing: 8
                Button {
                    objectName: "filesPagePasswordSave"
                    text: "حفظ"
                    enabled: !files.saving
                    onClicked: {
                        passwordDialog.close()
                        files.savePagePassword(pagePasswordField.text)
                    }
                }
                Button { text: "إلغاء"; onClicked: passwordDialog.close() }
            }
        }
    }

    // The waiting layer of a save: the back action and taps beside it do not close it, its close
    // control and Escape do.
    ProgressOverlay { view: files.progress }
}
