import QtQuick
import QtQuick.Controls.Basic
import Morvex.Widgets
import Morvex.ProfileEditor

// The editor of the member's own profile, shown in a room window's side panel in place of the user
// list: a title bar with the way back to the profile, the tabs "تعديل الملف" and "تعديل كلمة السر",
// and their contents. It is built from what the profile page handed over; laid out right to left.
Rectangle {
    id: root

    readonly property alias controller: ctrl
    // Which tab shows: the view's own choice, nothing else reads it.
    property int currentTab: 0

    objectName: "changeUserProfile"
    color: "#f4f4f6"
    clip: true
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    ChangeUserProfileController {
        id: ctrl
        Component.onCompleted: startFromHandOver()
    }

    // Title bar: back to the member's profile, and the title.
    Rectangle {
        id: titleBar
        width: parent.width
        height: 48
        color: ctrl.mainColor
        Image {
            objectName: "editorBack"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            height: 28
            width: 28
            source: Assets.url("assets/images/icons/back.png")
            fillMode: Image.PreserveAspectFit
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: ctrl.back()
            }
        }
        Text {
            anchors.centerIn: parent
            text: "تعديل الملف الشخصي"
            font.bold: true
            font.pixelSize: 17
            color: ctrl.fontColor
        }
    }

    Row {
        id: tabBar
        anchors.top: titleBar.bottom
        width: parent.width
        height: 42
        Repeater {
            model: ["تعديل الملف", "تعديل كلمة السر"]
            delegate: Rectangle {
                id: tabButton
                required property string modelData
                required property int index
                objectName: "editorTab" + index
                width: tabBar.width / 2
                height: tabBar.height
                color: "white"
                Text {
                    anchors.centerIn: parent
                    text: tabButton.modelData
                    font.bold: root.currentTab === tabButton.index
                    font.pixelSize: 14
                    color: root.currentTab === tabButton.index ? "#111111" : "#777777"
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 3
                    color: root.currentTab === tabButton.index ? ctrl.mainColor : "transparent"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.currentTab = tabButton.index
                }
            }
        }
    }

    ProfileTabContent {
        objectName: "profileTab"
        anchors.top: tabBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: root.currentTab === 0
        controller: ctrl
        onPictureDialogRequested: (which) => {
            const dialog = which === 0 ? profilePictureDialog : backgroundPictureDialog
            dialog.open()
        }
        onColorDialogRequested: (index, title) => colorDialog.openWith(index, title, ctrl.colorAt(index))
        onPreviewRequested: (option) => previewDialog.show(option)
    }

    PasswordTabContent {
        objectName: "passwordTab"
        anchors.top: tabBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: root.currentTab === 1
        controller: ctrl
    }

    ImageOptionsDialog {
        id: profilePictureDialog
        objectName: "profilePictureDialog"
        title: "صورة الشخصية"
        source: ctrl.profileImageSource
        mainColor: ctrl.mainColor
        textColor: ctrl.fontColor
        onChangeRequested: ctrl.getImg(0)
        onRemoveRequested: ctrl.removeImage(0)
    }
    ImageOptionsDialog {
        id: backgroundPictureDialog
        objectName: "backgroundPictureDialog"
        title: "صورة الخلفية"
        source: ctrl.backgroundImageSource
        mainColor: ctrl.mainColor
        textColor: ctrl.fontColor
        onChangeRequested: ctrl.getImg(1)
        onRemoveRequested: ctrl.removeImage(1)
    }
    ColorPickerDialog {
        id: colorDialog
        mainColor: ctrl.mainColor
        textColor: ctrl.fontColor
        onAccepted: (index, chosen) => ctrl.setColor(index, chosen)
    }
    ProfileEntryOptionPreviewDialog {
        id: previewDialog
    }
}
