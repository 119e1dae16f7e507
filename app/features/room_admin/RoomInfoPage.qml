pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Dialogs
import Morvex.RoomAdmin
import Morvex.Widgets

// The room's facts, with the status text, status picture and master-file switch for privileged
// viewers, and the serial number to copy.
Item {
    id: root
    objectName: "roomInfoPage"

    property RoomSettingController hub
    property string roomId
    property var user: ({})
    property var roomRecord: ({})
    property color mainColor: "black"
    property color fontColor: "white"

    readonly property RoomInfoController controller: info
    // Facts are read from the hub's current record on every rebuild.
    readonly property var facts: info.facts(root.roomRecord)

    RoomInfoController { id: info }
    Component.onCompleted: {
        info.setup(root.roomRecord, root.roomId, root.user)
        info.onInit()
    }

    function mayChange() { return info.mayChange(root.mainColor, root.fontColor) }

    component Fact: Column {
        id: fact
        property string title
        property string value
        property string key
        signal tapped()
        width: parent ? parent.width : 0
        spacing: 4
        Text {
            width: parent.width
            text: fact.title
            textFormat: Text.PlainText
            color: root.mainColor
            font.pixelSize: 14
            font.bold: true
            horizontalAlignment: Text.AlignRight
        }
        Rectangle {
            objectName: "fact_" + fact.key
            width: parent.width
            height: 36
            color: "white"
            border.color: root.mainColor
            radius: 4
            Text {
                objectName: "factValue_" + fact.key
                anchors.fill: parent
                anchors.margins: 4
                text: fact.value
                textFormat: Text.PlainText
                color: Qt.rgba(102 / 255, 102 / 255, 102 / 255, 1)
                font.pixelSize: 15
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            TapHandler { onTapped: fact.tapped() }
        }
    }

    component CountLine: Text {
        textFormat: Text.PlainText
        font.pixelSize: 16
        font.bold: true
        width: parent ? parent.width : 0
        horizontalAlignment: Text.AlignRight
    }

    Rectangle {
        id: header
        width: parent.width
        height: 44
        color: root.mainColor
        Text {
            anchors.centerIn: parent
            text: "معلومات الغرفة"
            color: root.fontColor
            font.pixelSize: 16
            font.bold: true
        }
    }

    Rectangle {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        color: Qt.rgba(root.mainColor.r, root.mainColor.g, root.mainColor.b, 0.15)

        Flickable {
            id: body
            anchors.fill: parent
            anchors.margins: 10
            clip: true
            contentHeight: column.height
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: column
                width: body.width
                spacing: 10

                Fact { key: "name"; title: "اسم الغرفة"; value: root.facts.name }
                Row {
                    width: parent.width
                    spacing: 10
                    layoutDirection: Qt.RightToLeft
                    Column {
                        width: (parent.width - 10) / 2
                        spacing: 10
                        Fact { key: "type"; title: "الغرف"; value: root.facts.type }
                        Fact {
                            key: "icon"; title: "صورة حالة اسم الغرفة"; value: "اضغط للتعديل"
                            onTapped: if (root.mayChange()) iconDialog.open()
                        }
                        Fact {
                            key: "description"; title: "حالة اسم الغرفة"; value: root.facts.description
                            onTapped: if (root.mayChange()) { info.description = root.facts.description; descriptionDialog.open() }
                        }
                        Fact { key: "remaining"; title: "تاريخ الانتهاء"; value: root.facts.remaining }
                    }
                    Column {
                        width: (parent.width - 10) / 2
                        spacing: 10
                        Fact { key: "group"; title: "الدولة"; value: root.facts.group }
                        Fact { key: "owner"; title: "مالك الغرفة"; value: root.facts.owner }
                        Fact { key: "subscription"; title: "مدة الاشتراك"; value: root.facts.subscription }
                        Fact { key: "start"; title: "تاريخ الاشتراك"; value: root.facts.start }
                    }
                }
                Fact {
                    key: "serial"; title: "الرقم التسلسلي"; value: root.facts.serial
                    onTapped: info.copySerial(root.roomRecord)
                }

                Column {
                    width: parent.width
                    spacing: 4
                    Text {
                        width: parent.width
                        text: "حالة الماستر"
                        color: root.mainColor
                        font.pixelSize: 14
                        font.bold: true
                        horizontalAlignment: Text.AlignRight
                    }
                    Rectangle {
                        width: parent.width
                        height: 44
                        border.color: root.mainColor
                        color: "transparent"
                        Row {
                            anchors.fill: parent
                            anchors.margins: 1
                            layoutDirection: Qt.RightToLeft
                            Rectangle {
                                width: parent.width / 2
                                height: 42
                                color: Qt.rgba(root.mainColor.r, root.mainColor.g, root.mainColor.b, 0.12)
                                Text {
                                    objectName: "masterFileState"
                                    anchors.centerIn: parent
                                    text: info.masterFileStatus === 1 ? "ملف" : "بدون ملف"
                                    font.pixelSize: 15
                                }
                            }
                            Rectangle {
                                objectName: "masterFileSwitch"
                                width: parent.width / 2
                                height: 42
                                color: info.privileged ? root.mainColor : "grey"
                                Text {
                                    anchors.centerIn: parent
                                    text: info.masterFileStatus === 1 ? "إيقاف" : "تفعيل"
                                    color: root.fontColor
                                    font.pixelSize: 15
                                    font.bold: true
                                }
                                TapHandler { onTapped: if (root.mayChange()) info.toggleMasterFileFor(root.hub) }
                            }
                        }
                    }
                }

                Row {
                    width: parent.width
                    spacing: 10
                    layoutDirection: Qt.RightToLeft
                    Column {
                        width: (parent.width - 10) / 2
                        spacing: 4
                        Fact { key: "capacity"; title: "حد الحسابات وسعة الغرفة"; value: root.facts.capacity }
                        CountLine { color: "#7c4dff"; text: "ممبر : " + root.facts.members }
                        CountLine { color: "#448aff"; text: "أدمن : " + root.facts.admins }
                        CountLine { color: "#4caf50"; text: "سوبر أدمن : " + root.facts.superAdmins }
                        CountLine { color: "#f44336"; text: "ماستر روم : " + root.facts.masters }
                    }
                    Column {
                        width: (parent.width - 10) / 2
                        spacing: 4
                        Fact { key: "email"; title: "الايميل"; value: root.facts.email }
                        CountLine { color: "#7c4dff"; text: "mumber" }
                        CountLine { color: "#448aff"; text: "Admins" }
                        CountLine { color: "#4caf50"; text: "super admin" }
                        CountLine { color: "#f44336"; text: "Master" }
                    }
                }
            }
        }
    }

    Dialog {
        id: descriptionDialog
        objectName: "descriptionDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(380, root.width)
        modal: true
        title: "حالة اسم الغرفة"
        contentItem: Column {
            spacing: 10
            TextArea {
                objectName: "descriptionField"
                width: parent.width
                height: 100
                wrapMode: TextEdit.Wrap
                horizontalAlignment: TextEdit.AlignRight
                placeholderText: "حالة الغرفة"
                placeholderTextColor: Qt.rgba(0.5, 0.5, 0.5, 0.8)
                font.pixelSize: 20
                text: info.description
                onTextChanged: info.description = text
                background: Rectangle { border.color: "#9e9e9e"; color: "white" }
            }
            Button {
                objectName: "descriptionChange"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "تغيير"
                palette.button: Qt.rgba(221 / 255, 221 / 255, 221 / 255, 1)
                onClicked: {
                    descriptionDialog.close()
                    info.changeDescriptionFor(root.hub)
                }
            }
        }
    }

    Dialog {
        id: iconDialog
        objectName: "iconDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(320, root.width)
        modal: true
        title: "صورة حالة اسم الغرفة"
        // Built at once on purpose: the popup's code reaches its inner ids before it opens.
        contentItem: Column { // qmllint disable
            spacing: 12
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 120; height: 120; radius: 60
                color: "grey"
                clip: true
                Image {
                    id: iconImage
                    objectName: "roomIcon"
                    anchors.fill: parent
                    fillMode: Image.PreserveAspectCrop
                    source: info.iconAddress(root.roomRecord) !== "" ? info.iconAddress(root.roomRecord)
                                                                                : Assets.url("assets/images/thumbnail.jpg")
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    running: iconImage.status === Image.Loading
                    visible: running
                }
                TapHandler { onTapped: if (root.mayChange()) { iconDialog.close(); iconPicker.open() } }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                Button {
                    objectName: "iconChange"
                    text: "تغيير"
                    palette.button: root.mainColor
                    palette.buttonText: root.fontColor
                    onClicked: { iconDialog.close(); iconPicker.open() }
                }
                Button {
                    objectName: "iconDelete"
                    text: "حذف"
                    palette.button: root.mainColor
                    palette.buttonText: root.fontColor
                    onClicked: info.deleteIconFor(root.hub)
                }
            }
        }
        Connections {
            target: info
            function onIconDeleted() { iconDialog.close() }
        }
    }

    FileDialog {
        id: iconPicker
        title: "صورة حالة اسم الغرفة"
        nameFilters: ["Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"]
        onAccepted: info.uploadIconFor(root.hub, selectedFile)
        onRejected: info.uploadIconFor(root.hub, "")
    }

    ProgressOverlay { view: info.progress }
}
