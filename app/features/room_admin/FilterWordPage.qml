// Its inline components are built by loaders in other files, so they cannot be bound to this
// file's scope; the linter cannot follow their lookups through the creation context.
// qmllint disable unqualified
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.RoomAdmin
import Morvex.Widgets

// The word-filter page: the add row, one row per replaced word with its delete button and menu,
// the edit dialog, and the paging bar.
Item {
    id: root
    objectName: "filterWordPage"
    property string roomId
    property var user: ({})
    property color mainColor: "black"
    property color secondColor: "black"
    property color fontColor: "white"
    readonly property FilterWordController controller: filters

    FilterWordController {
        id: filters
        roomId: root.roomId
        user: root.user
        onEditOpened: editDialog.open()
        onEditClosed: editDialog.close()
    }
    Component.onCompleted: filters.onInit()

    // The two word fields and the save button, bound to one pair of the controller's texts.
    component WordRow: Rectangle {
        id: wordRow
        property bool editing: false
        implicitHeight: fields.implicitHeight + 16
        color: Qt.rgba(0, 0, 0, 0.2)
        RowLayout {
            id: fields
            anchors.fill: parent
            anchors.margins: 8
            layoutDirection: Qt.RightToLeft
            spacing: 8
            WordField {
                objectName: wordRow.editing ? "editOldWord" : "oldWordInput"
                hint: "الكلمة القديمة"
                text: wordRow.editing ? filters.editOldWord : filters.oldWord
                onTextEdited: (value) => {
                    if (wordRow.editing) filters.editOldWord = value
                    else filters.oldWord = value
                }
            }
            WordField {
                objectName: wordRow.editing ? "editNewWord" : "newWordInput"
                hint: "الكلمة الجديدة"
                text: wordRow.editing ? filters.editNewWord : filters.newWord
                onTextEdited: (value) => {
                    if (wordRow.editing) filters.editNewWord = value
                    else filters.newWord = value
                }
            }
            Image {
                objectName: wordRow.editing ? "editSave" : "filterSave"
                Layout.preferredHeight: 40
                Layout.preferredWidth: 40
                sourceSize.width: 40
                sourceSize.height: 40
                source: Assets.url("assets/images/icons/save.png")
                TapHandler { onTapped: wordRow.editing ? filters.saveEdit() : filters.save() }
            }
        }
    }

    component WordField: Rectangle {
        id: field
        property alias text: area.text
        property string hint
        signal textEdited(string value)
        Layout.fillWidth: true
        Layout.preferredHeight: Math.max(40, Math.min(100, area.implicitHeight))
        radius: 7
        color: "white"
        TextArea {
            id: area
            objectName: field.objectName + "Area"
            anchors.fill: parent
            horizontalAlignment: TextEdit.AlignRight
            wrapMode: TextEdit.Wrap
            placeholderText: field.hint
            placeholderTextColor: Qt.rgba(0.5, 0.5, 0.5, 0.8)
            background: null
            onTextChanged: if (activeFocus) field.textEdited(text)
            // A caret left just before the last character goes to the end.
            onPressed: if (cursorPosition === length - 1 && selectedText.length === 0) cursorPosition = length
        }
    }

    PagedListFrame {
        anchors.fill: parent
        controller: filters
        mainColor: root.mainColor
        secondColor: root.secondColor
        fontColor: root.fontColor
        title: "فلتر"
        countLabel: "عدد الفلتر: "
        band: Component { WordRow {} }
        rowDelegate: Item {
            id: row
            required property var modelData
            required property int index
            objectName: "filterRow" + index
            width: ListView.view ? ListView.view.width : 0
            height: 64
            RowLayout {
                anchors.fill: parent
                anchors.margins: 8
                layoutDirection: Qt.RightToLeft
                spacing: 10
                Column {
                    id: words
                    Layout.fillWidth: true
                    TapHandler {
                        onTapped: (point) => rowMenu.popup(words, point.position.x, point.position.y)
                    }
                    Text {
                        width: parent.width
                        text: "الكلمة القديمة: " + row.modelData.old_word
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignRight
                        elide: Text.ElideLeft
                        font.pixelSize: 14
                    }
                    Text {
                        width: parent.width
                        text: "الكلمة الجديدة: " + row.modelData.new_word
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignRight
                        elide: Text.ElideLeft
                        font.pixelSize: 14
                    }
                }
                Image {
                    objectName: "filterDelete" + row.index
                    Layout.preferredWidth: 30
                    Layout.preferredHeight: 30
                    sourceSize.width: 30
                    sourceSize.height: 30
                    source: Assets.url("assets/images/icons/trash.png")
                    TapHandler { onTapped: filters.remove(row.modelData._id) }
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Qt.rgba(0, 0, 0, 0.38)
            }
            AdminMenu {
                id: rowMenu
                fillColor: root.secondColor
                borderColor: root.mainColor
                textColor: root.fontColor
                entries: [{ value: "1", text: " تعديل " }, { value: "2", text: " نسخ " }]
                onChosen: (value) => {
                    if (value === "1") filters.editFilter(row.modelData)
                    else FilterWordController.copyWord(row.modelData.old_word)
                }
            }
        }
    }

    Popup {
        id: editDialog
        objectName: "filterEditDialog"
        modal: true
        anchors.centerIn: parent
        width: parent.width - 20
        padding: 0
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        contentItem: WordRow { editing: true }
    }
}
