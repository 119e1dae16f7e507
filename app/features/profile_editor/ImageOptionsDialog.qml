import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Morvex.Localization

// The picture dialog of the profile or background picture: the picture as the editor shows it,
// "change" (pick another) and "حذف" (mark it removed).
Popup {
    id: dialog

    property string title: ""
    property url source
    property color mainColor: "black"
    property color textColor: "white"
    signal changeRequested()
    signal removeRequested()

    parent: T.Overlay.overlay
    modal: true
    width: 320
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(0, (parent.height - height) / 2) : 0
    padding: 20
    background: Rectangle { color: "white"; radius: 10 }

    Column {
        width: 280
        spacing: 14
        Text {
            width: parent.width
            text: dialog.title
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
        }
        Image {
            objectName: dialog.objectName + "Picture"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 200
            height: 200
            source: dialog.source
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            EditorButton {
                objectName: dialog.objectName + "Change"
                glyph: "🖼"
                label: Loc.tr("Chng", Loc.revision)
                color: dialog.mainColor
                textColor: dialog.textColor
                onClicked: {
                    dialog.close()
                    dialog.changeRequested()
                }
            }
            EditorButton {
                objectName: dialog.objectName + "Delete"
                glyph: "🗑"
                label: "حذف"
                color: "#d32f2f"
                onClicked: {
                    dialog.removeRequested()
                    dialog.close()
                }
            }
        }
    }
}
