import QtQuick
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

    // Tab bar: the view's own choice of page, nothing else reads it.
    component TabItem: Rectangle {
        id: tabItem
        property string label: ""
        property int index: 0
        property int current: 0
        property color accent: "black"
        signal chosen(int index)
        height: 42
        color: "white"
        Text {
            anchors.centerIn: parent
            text: tabItem.label
            textFormat: Text.PlainText
            font.bold: tabItem.current === tabItem.index
            font.pixelSize: 14
            color: tabItem.current === tabItem.index ? "#111111" : "#777777"
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 3
            color: tabItem.current === tabItem.index ? tabItem.accent : "transparent"
        }
        MouseArea {
            anchors.fill: parent
            onClicked: tabItem.chosen(tabItem.index)
        }
    }
    Row {
        id: tabBar
        anchors.top: titleBar.bottom
        width: parent.width
        height: 42
        TabItem {
            objectName: "editorTab0"
            width: tabBar.width / 2
            label: "تعديل الملف"
            index: 0
            current: root.currentTab
            accent: ctrl.mainColor
            onChosen: (index) => root.currentTab = index
        }
        TabItem {
            objectName: "editorTab1"
            width: tabBar.width / 2
            label: "تعديل كلمة السر"
            index: 1
            current: root.currentTab
            accent: ctrl.mainColor
            onChosen: (index) => root.currentTab = index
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
