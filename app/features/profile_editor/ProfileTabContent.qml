import QtQuick
import Morvex.ProfileEditor

// The profile tab: the picture and name, personal information, "about", the appearance options the
// member's settings allow, the entry-effect choice and the privacy boxes, then the save button.
Item {
    id: tab

    required property ChangeUserProfileController controller
    signal pictureDialogRequested(int which)
    signal colorDialogRequested(int index, string title)
    signal previewRequested(var option)

    Flickable {
        id: scroller
        objectName: "profileTabScroll"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: saveButton.top
        anchors.bottomMargin: 8
        contentHeight: column.height + 20
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: 10
            y: 10
            width: scroller.width - 20
            spacing: 12

            // The picture and the name; a tap opens the picture dialog.
            Column {
                width: parent.width
                spacing: 6
                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 120
                    height: 120
                    Rectangle {
                        anchors.fill: parent
                        radius: 60
                        color: "white"
                    }
                    Image {
                        objectName: "editorProfilePicture"
                        anchors.fill: parent
                        anchors.margins: 4
                        source: tab.controller.profileImageSource
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                    }
                    Rectangle {
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        width: 30
                        height: 30
                        radius: 15
                        color: tab.controller.mainColor
                        border.color: "white"
                        Text {
                            anchors.centerIn: parent
                            text: "📷"
                            font.pixelSize: 14
                        }
                    }
                    MouseArea {
                        objectName: "editorProfilePictureTap"
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: tab.pictureDialogRequested(0)
                    }
                }
                Text {
                    objectName: "editorName"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: String(tab.controller.texts["nickname"])
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: 16
                    color: "#222222"
                    MouseArea {
                        anchors.fill: parent
                        onClicked: tab.pictureDialogRequested(0)
                    }
                }
            }

            EditorCard {
                title: "المعلومات الشخصية"
                // Two to a row, the first of each pair on the start side.
                Grid {
                    id: personal
                    width: parent.width
                    columns: 2
                    columnSpacing: 10
                    rowSpacing: 8
                    EditorTextField {
                        objectName: "field_nickname"
                        width: (personal.width - personal.columnSpacing) / 2
                        label: "الاسم"
                        focusColor: tab.controller.mainColor
                        text: String(tab.controller.texts["nickname"])
                        onEdited: (text) => tab.controller.setText("nickname", text)
                    }
                    EditorTextField {
                        objectName: "field_gender"
                        width: (personal.width - personal.columnSpacing) / 2
                        label: "النوع"
                        focusColor: tab.controller.mainColor
                        text: String(tab.controller.texts["gender"])
                        onEdited: (text) => tab.controller.setText("gender", text)
                    }
                    EditorTextField {
                        objectName: "field_birthAddress"
                        width: (personal.width - personal.columnSpacing) / 2
                        label: "مكان الميلاد"
                        focusColor: tab.controller.mainColor
                        text: String(tab.controller.texts["birthAddress"])
                        onEdited: (text) => tab.controller.setText("birthAddress", text)
                    }
                    EditorTextField {
                        objectName: "field_birthDate"
                        width: (personal.width - personal.columnSpacing) / 2
                        label: "تاريخ الميلاد"
                        focusColor: tab.controller.mainColor
                        text: String(tab.controller.texts["birthDate"])
                        onEdited: (text) => tab.controller.setText("birthDate", text)
                    }
                    EditorTextField {
                        objectName: "field_liveAddress"
                        width: (personal.width - personal.columnSpacing) / 2
                        label: "مكان الاقامة"
                        focusColor: tab.controller.mainColor
                        text: String(tab.controller.texts["liveAddress"])
                        onEdited: (text) => tab.controller.setText("liveAddress", text)
                    }
                    EditorTextField {
                        objectName: "field_relationship"
                        width: (personal.width - personal.columnSpacing) / 2
                        label: "الحالة الاجتماعية"
                        focusColor: tab.controller.mainColor
                        text: String(tab.controller.texts["relationship"])
                        onEdited: (text) => tab.controller.setText("relationship", text)
                    }
                    EditorTextField {
                        objectName: "field_job"
                        width: (personal.width - personal.columnSpacing) / 2
                        label: "العمل"
                        focusColor: tab.controller.mainColor
                        text: String(tab.controller.texts["job"])
                        onEdited: (text) => tab.controller.setText("job", text)
                    }
                    EditorTextField {
                        objectName: "field_bio"
                        width: (personal.width - personal.columnSpacing) / 2
                        label: "الحالة"
                        focusColor: tab.controller.mainColor
                        text: String(tab.controller.texts["bio"])
                        onEdited: (text) => tab.controller.setText("bio", text)
                    }
                }
            }

            EditorCard {
                title: "تفاصيل إضافية"
                EditorTextField {
                    objectName: "field_about"
                    width: parent.width
                    label: "عني"
                    multiline: true
                    focusColor: tab.controller.mainColor
                    text: String(tab.controller.texts["about"])
                    onEdited: (text) => tab.controller.setText("about", text)
                }
            }

            EditorCard {
                objectName: "appearanceCard"
                title: "خيارات المظهر"
                Flow {
                    width: parent.width
                    spacing: 10
                    ColorSwatch {
                        objectName: "swatchNameColor"
                        visible: tab.controller.allowed["can_name_color"] === true
                        caption: "لون الحالة"
                        swatchColor: tab.controller.nameColor
                        onTapped: tab.colorDialogRequested(0, caption)
                    }
                    ColorSwatch {
                        objectName: "swatchStatusBgColor"
                        visible: tab.controller.allowed["can_background_color"] === true
                        caption: "لون خلفية الحالة"
                        swatchColor: tab.controller.statusBgColor
                        onTapped: tab.colorDialogRequested(1, caption)
                    }
                    ColorSwatch {
                        objectName: "swatchAlbumColor"
                        visible: tab.controller.allowed["can_img_color"] === true
                        caption: "لون خلفية البوم الصور"
                        swatchColor: tab.controller.backgroundImgColor
                        onTapped: tab.colorDialogRequested(2, caption)
                    }
                    EditorButton {
                        objectName: "backgroundPictureButton"
                        visible: tab.controller.allowed["can_background_img"] === true
                        glyph: "🖼"
                        label: "صورة الخلفية"
                        color: tab.controller.mainColor
                        textColor: tab.controller.fontColor
                        onClicked: tab.pictureDialogRequested(1)
                    }
                }
                Column {
                    objectName: "masterStatus"
                    visible: tab.controller.isMasterType
                    width: parent.width
                    Text {
                        text: "حالة الماستر"
                        font.bold: true
                        font.pixelSize: 14
                    }
                    Row {
                        spacing: 16
                        EditorRadio {
                            objectName: "girlStatus0"
                            label: "شاب"
                            value: 0
                            groupValue: tab.controller.girlStatus
                            onChosen: (value) => tab.controller.girlStatus = value
                        }
                        EditorRadio {
                            objectName: "girlStatus1"
                            label: "بنت"
                            value: 1
                            groupValue: tab.controller.girlStatus
                            onChosen: (value) => tab.controller.girlStatus = value
                        }
                    }
                }
            }

            EditorCard {
                objectName: "entryEffectCard"
                title: "اختر مقطع فيديو لدخول الملف"
                EditorRadio {
                    objectName: "entrySlot0"
                    label: "الافتراضي حسب نوع الملف"
                    value: 0
                    groupValue: tab.controller.selectedSlot
                    onChosen: (value) => tab.controller.selectedSlot = value
                }
                Text {
                    objectName: "noEntryOptions"
                    visible: tab.controller.entryOptions.length === 0
                    width: parent.width
                    text: "لم تُضف الإدارة مقاطع اختيارية لهذا الملف بعد."
                    color: "#666666"
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
                Flow {
                    width: Math.min(parent.width, 360)
                    spacing: 8
                    Repeater {
                        model: tab.controller.entryOptions
                        // qmllint disable unqualified
                        delegate: EntryOptionCard {
                            selectedSlot: tab.controller.selectedSlot
                            mainColor: tab.controller.mainColor
                            onChosen: (slot) => tab.controller.selectedSlot = slot
                            onPreviewRequested: (option) => tab.previewRequested(option)
                        }
                        // qmllint enable unqualified
                    }
                }
                Text {
                    width: parent.width
                    text: "احفظ التغييرات لتطبيق اختيارك عند دخول الغرفة القادم."
                    color: "#666666"
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }

            EditorCard {
                objectName: "privacyCard"
                title: "إعدادات الخصوصية"
                Flickable {
                    id: privacyScroll
                    width: parent.width
                    height: 200
                    contentHeight: boxes.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    Grid {
                        id: boxes
                        width: privacyScroll.width
                        columns: 2
                        EditorCheckbox {
                            objectName: "flagStatusTextStopped"
                            visible: tab.controller.allowed["can_animated_text"] === true
                            label: "ايقاف نص الحالة"
                            checked: tab.controller.statusTextStopped
                            onToggled: (checked) => tab.controller.statusTextStopped = checked
                        }
                        EditorCheckbox {
                            objectName: "flagShowCountry"
                            visible: tab.controller.allowed["can_country"] === true
                            label: "اظهار علم الدولة"
                            checked: tab.controller.showCountry
                            onToggled: (checked) => tab.controller.showCountry = checked
                        }
                        EditorCheckbox {
                            objectName: "flagFlash"
                            visible: tab.controller.allowed["can_flash"] === true
                            label: "تشغيل الفلاش"
                            checked: tab.controller.flash
                            onToggled: (checked) => tab.controller.flash = checked
                        }
                        EditorCheckbox {
                            objectName: "flagAcceptPhotos"
                            visible: tab.controller.allowed["can_accept_album"] === true
                            label: "موافقة استقبال الصور"
                            checked: tab.controller.acceptPhotos
                            onToggled: (checked) => tab.controller.acceptPhotos = checked
                        }
                        EditorCheckbox {
                            objectName: "flagEntryEffect"
                            label: "صوت وصورة دخول الملف"
                            checked: tab.controller.entryEffectEnabled
                            onToggled: (checked) => tab.controller.entryEffectEnabled = checked
                        }
                        EditorCheckbox {
                            objectName: "flagScreenshot"
                            label: "موافقة تسجيل الشاشة"
                            checked: tab.controller.screenshot
                            onToggled: (checked) => tab.controller.screenshot = checked
                        }
                        EditorCheckbox {
                            objectName: "flagFullBackground"
                            visible: tab.controller.allowed["can_background"] === true
                            label: "تكبير صورة الحالة"
                            locked: !tab.controller.fullBackgroundChangeable
                            checked: tab.controller.fullBackground
                            onToggled: (checked) => tab.controller.fullBackground = checked
                            onLockedTapped: tab.controller.fullBackgroundLocked()
                        }
                        EditorCheckbox {
                            objectName: "flagShaderBanner"
                            label: "تدرج اللون لخلفية الاسم"
                            checked: tab.controller.shaderBanner
                            onToggled: (checked) => tab.controller.shaderBanner = checked
                        }
                    }
                }
            }
        }
    }

    EditorButton {
        id: saveButton
        objectName: "saveProfileButton"
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 10
        height: 50
        glyph: "💾"
        label: "حفظ التغييرات"
        color: tab.controller.mainColor
        textColor: tab.controller.fontColor
        onClicked: tab.controller.save()
    }
}
