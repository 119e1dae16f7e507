import QtQuick
import Morvex.ProfileEditor

// The password tab: the card "تغيير كلمة المرور" with the four fields, then its save button. The
// typed text is hidden in every field but the file code.
Item {
    id: tab

    required property ChangeUserProfileController controller

    Flickable {
        id: scroller
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: saveButton.top
        anchors.bottomMargin: 8
        contentHeight: card.height + 20
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        EditorCard {
            id: card
            x: 10
            y: 10
            width: scroller.width - 20
            title: "تغيير كلمة المرور"

            EditorTextField {
                objectName: "oldPassword"
                width: parent.width
                label: "كلمة السر القديمة"
                secret: true
                focusColor: tab.controller.mainColor
                text: tab.controller.oldPassword
                onEdited: (text) => tab.controller.oldPassword = text
            }
            EditorTextField {
                objectName: "newPassword"
                width: parent.width
                label: "كلمة السر الجديدة"
                secret: true
                focusColor: tab.controller.mainColor
                text: tab.controller.newPassword
                onEdited: (text) => tab.controller.newPassword = text
            }
            EditorTextField {
                objectName: "confirmPassword"
                width: parent.width
                label: "تاكيد كلمة السر الجديدة"
                secret: true
                focusColor: tab.controller.mainColor
                text: tab.controller.confirmPassword
                onEdited: (text) => tab.controller.confirmPassword = text
            }
            EditorTextField {
                objectName: "fileCode"
                width: parent.width
                label: "كود الملف"
                focusColor: tab.controller.mainColor
                text: tab.controller.fileCode
                onEdited: (text) => tab.controller.fileCode = text
            }
        }
    }

    EditorButton {
        id: saveButton
        objectName: "savePasswordButton"
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 10
        height: 50
        glyph: "💾"
        label: "حفظ التغييرات"
        color: tab.controller.mainColor
        textColor: tab.controller.fontColor
        onClicked: tab.controller.savePass()
    }
}
