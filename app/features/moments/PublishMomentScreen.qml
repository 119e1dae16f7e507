pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Morvex.Moments

// Writing a new moment or editing one: the text, up to four pictures and, for a new one, whether
// it is private or public.
Popup {
    id: root
    objectName: "publishMomentScreen"
    property var controller
    property color color1: "#1E88E5"
    // Dark text on a light accent, white on a dark one.
    readonly property color onAccent: (0.2126 * lin(color1.r) + 0.7152 * lin(color1.g) + 0.0722 * lin(color1.b)) > 0.55 ? "#0F172A" : "white"
    function lin(c) { return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4) }

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { color: "white" }
    onClosed: if (controller) controller.close()

    Connections {
        target: root.controller
        function onFinished() { root.close() }
        function onVisibilityWanted() { visibilityDialog.open() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            ToolButton {
                objectName: "publishBack"
                // The page reads right to left: back points to the right.
                icon.source: "icons/arrow_forward.svg"
                icon.color: "transparent"
                onClicked: root.close()
            }
            Label {
                text: root.controller && root.controller.editing ? "تعديل اللحظة" : "نشر لحظة"
                font.bold: true
                font.pixelSize: 18
                color: "#0F172A"
                Layout.fillWidth: true
            }
            Button {
                objectName: "publishButton"
                implicitWidth: 72
                onClicked: root.controller.publish()
                background: Rectangle { radius: 18; color: root.color1 }
                contentItem: Item {
                    implicitHeight: 22
                    Label {
                        anchors.centerIn: parent
                        visible: !root.controller.publishing
                        text: root.controller.editing ? "حفظ" : "نشر"
                        color: root.onAccent
                        font.bold: true
                    }
                    BusyIndicator {
                        objectName: "publishBusy"
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        visible: root.controller.publishing
                        running: visible
                    }
                }
            }
        }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: content.implicitHeight
            clip: true
            ColumnLayout {
                id: content
                width: parent.width
                spacing: 12
                TextArea {
                    objectName: "publishText"
                    Layout.fillWidth: true
                    Layout.margins: 12
                    Layout.minimumHeight: 8 * 32
                    placeholderText: "سجل أفضل لحظاتك هنا..."
                    font.pixelSize: 24
                    wrapMode: TextEdit.Wrap
                    horizontalAlignment: TextEdit.AlignRight
                    // Right-aligned Arabic whatever the window's direction.
                    LayoutMirroring.enabled: false
                    background: null
                    text: root.controller ? root.controller.text : ""
                    onTextChanged: if (root.controller && text !== root.controller.text) root.controller.text = text
                }
                GridLayout {
                    visible: root.controller && root.controller.imageCount > 0
                    columns: 2
                    columnSpacing: 10
                    rowSpacing: 10
                    Layout.fillWidth: true
                    Layout.margins: 12
                    Repeater {
                        model: root.controller ? root.controller.tiles : []
                        MomentImage {
                            id: tile
                            required property string modelData
                            required property int index
                            objectName: "publishTile"
                            Layout.fillWidth: true
                            Layout.preferredHeight: width
                            source: tile.modelData
                            RoundButton {
                                objectName: "publishTileRemove"
                                // The remove mark stays at the top-left corner in both directions.
                                LayoutMirroring.enabled: false
                                x: 8
                                y: 8
                                width: 26
                                height: 26
                                icon.source: "icons/close.svg"
                                icon.color: "transparent"
                                icon.width: 14
                                icon.height: 14
                                background: Rectangle { radius: 13; color: "#99000000" }
                                onClicked: root.controller.removeTile(tile.index)
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 10
            Button {
                objectName: "publishAddImage"
                text: "إضافة صورة"
                icon.source: "icons/add_photo.svg"
                icon.color: "transparent"
                flat: true
                onClicked: if (root.controller.canPick()) picker.open()
            }
            Button {
                id: count
                objectName: "publishCount"
                text: (root.controller ? root.controller.imageCount : 0) + "/4"
                icon.source: "icons/gallery.svg"
                icon.color: "transparent"
                flat: true
                contentItem: Row {
                    spacing: count.spacing
                    Image { source: count.icon.source; sourceSize.width: count.icon.width; sourceSize.height: count.icon.height; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: count.text; textFormat: Text.PlainText; font: count.font; color: count.palette.windowText; anchors.verticalCenter: parent.verticalCenter }
                }
                onClicked: if (root.controller.canPick()) picker.open()
            }
        }
    }

    FileDialog {
        id: picker
        fileMode: FileDialog.OpenFiles
        nameFilters: ["الصور (*.jpg *.jpeg *.png *.gif *.webp *.bmp)"]
        onAccepted: root.controller.addImages(selectedFiles)
    }

    Dialog {
        id: visibilityDialog
        objectName: "momentVisibilityDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(340, parent.width - 32)
        modal: true
        title: "نشر اللحظة"
        ColumnLayout {
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            width: parent.width
            spacing: 0
            Repeater {
                model: [
                    { icon: "icons/lock.svg", title: "(انا)", sub: "تظهر في ملفك مع تنبيه الغرفة الحالية", value: "private" },
                    { icon: "icons/globe.svg", title: "عام", sub: "تظهر في صفحة اللحظات لكل الغرف", value: "public" }
                ]
                ItemDelegate {
                    id: choiceRow
                    required property var modelData
                    required property int index
                    objectName: "visibility_" + modelData.value
                    Layout.fillWidth: true
                    onClicked: { visibilityDialog.close(); root.controller.publishWith(choiceRow.modelData.value) }
                    contentItem: RowLayout {
                        spacing: 10
                        Image { source: choiceRow.modelData.icon; sourceSize.width: 22; sourceSize.height: 22 }
                        ColumnLayout {
                            spacing: 2
                            Label { text: choiceRow.modelData.title; textFormat: Text.PlainText; font.bold: true }
                            Label { text: choiceRow.modelData.sub; textFormat: Text.PlainText; color: "#64748B"; font.pixelSize: 12 }
                        }
                    }
                    Rectangle { visible: choiceRow.index === 0; anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#E2E8F0" }
                }
            }
        }
    }
}
