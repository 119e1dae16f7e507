pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic

// The row menu of the administration lists: items 48 high in the text colour, each over a thin
// line of that colour at 30 %.
Menu {
    id: menu
    property color fillColor: "black"
    property color borderColor: "transparent"
    property color textColor: "white"
    // [{value, text}] in order.
    property var entries: []
    signal chosen(string value)

    background: Rectangle {
        implicitWidth: 200
        color: menu.fillColor
        border.color: menu.borderColor
    }
    Instantiator {
        model: menu.entries
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
        delegate: MenuItem {
            id: entry
            required property var modelData
            objectName: "adminMenuItem" + modelData.value
            height: 48
            contentItem: Text {
                text: entry.modelData.text
                textFormat: Text.PlainText
                color: menu.textColor
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 14
            }
            background: Rectangle {
                color: "transparent"
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Qt.rgba(menu.textColor.r, menu.textColor.g, menu.textColor.b, 0.3)
                }
            }
            onTriggered: menu.chosen(modelData.value)
        }
    }
}
