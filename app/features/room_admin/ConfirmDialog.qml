pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// A question with "موافق" and "الغاء"; accepted() runs the confirmed action.
Dialog {
    id: dialog
    property string question
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(400, (parent ? parent.width : 400) - 20)
    modal: true
    closePolicy: Popup.CloseOnEscape
    contentItem: Text {
        text: dialog.question
        textFormat: Text.PlainText
        font.bold: true
        font.pixelSize: 15
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.Wrap
    }
    // The button roles are enums the linter does not resolve through the attached type.
    footer: DialogButtonBox {
        Button {
            objectName: "confirmOk"
            text: "موافق"
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole // qmllint disable
        }
        Button {
            objectName: "confirmCancel"
            text: "الغاء"
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole // qmllint disable
        }
    }
}
