pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// What the feed shows without moments: a (+) that publishes when the viewer may, or a note.
ColumnLayout {
    id: root
    property bool canPublish: false
    property bool isGlobal: false
    signal publish()
    spacing: 10

    Item { visible: root.isGlobal; implicitHeight: 100; Layout.fillWidth: true }

    RoundButton {
        objectName: "momentsEmptyAdd"
        visible: !root.isGlobal
        enabled: root.canPublish
        implicitWidth: 88
        implicitHeight: 88
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 24
        icon.source: root.canPublish ? "icons/add.svg" : "icons/add_grey.svg"
        icon.color: "transparent"
        icon.width: 36
        icon.height: 36
        background: Rectangle { radius: 44; color: "white"; border.color: "#E2E8F0" }
        onClicked: root.publish()
    }
    Label {
        text: root.isGlobal ? "لا توجد لحظات عامة بعد" : root.canPublish ? "أنشئ لحظة جديدة" : "لا توجد لحظات بعد"
        font.bold: true
        font.pixelSize: 17
        color: "#0F172A"
        Layout.alignment: Qt.AlignHCenter
    }
    Label {
        text: root.isGlobal ? "لم يتم نشر أي لحظات عامة حتى الآن."
            : root.canPublish ? "اضغط على (+) لكتابة شيء جميل، وأضف حتى 4 صور، وستظهر لحظتك هنا."
            : "لم يتم نشر أي لحظات لهذا الملف حتى الآن."
        color: "#64748B"
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
    }
}
