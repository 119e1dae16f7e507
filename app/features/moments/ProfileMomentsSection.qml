pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Morvex.Moments

// The moments of one member, or of all rooms: cards with likes, comments, views and a menu. It
// lays out every card; the page around it scrolls and is given as `viewport`, against which each
// card measures how much of it is seen.
Item {
    id: root
    objectName: "momentsFeed"

    property string memberId: ""
    property string roomId: ""
    property string token: ""
    property string userId: ""
    property bool isMe: false
    property var profileData: ({})
    property color color1: "#1E88E5"
    property color color2: "#90CAF9"
    property color fontColor: "#000000"
    property bool isGlobal: false
    property alias globalMode: root.isGlobal
    // The scrolling page around the feed, against which cards measure how much of them is seen;
    // the nearest scrolling ancestor when not given.
    property Item viewport: null
    readonly property alias controller: feedController

    implicitHeight: column.implicitHeight

    MomentsFeedController {
        id: feedController
        memberId: root.memberId
        roomId: root.roomId
        token: root.token
        userId: root.userId
        isMe: root.isMe
        isGlobal: root.isGlobal
        profileData: root.profileData
        onWarningWanted: (targetRoomId, ownerUserId) => warningDialog.ask(targetRoomId, ownerUserId)
    }
    Component.onCompleted: {
        if (!viewport) {
            for (let p = parent; p; p = p.parent) {
                if (p.contentY !== undefined) {
                    viewport = p
                    break
                }
            }
        }
        feedController.start()
    }

    function openPublish() { pages.openPublish(feedController.openPublish()) }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12

        BusyIndicator {
            objectName: "momentsLoading"
            visible: feedController.loading
            running: visible
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            Layout.bottomMargin: 24
        }

        ColumnLayout {
            objectName: "momentsError"
            visible: !feedController.loading && feedController.loadError !== ""
            Layout.fillWidth: true
            Layout.topMargin: 24
            spacing: 8
            Label {
                text: feedController.loadError
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Button {
                objectName: "momentsRetry"
                text: "إعادة المحاولة"
                Layout.alignment: Qt.AlignHCenter
                onClicked: feedController.reload()
            }
        }

        MomentsEmptyState {
            objectName: "momentsEmpty"
            visible: !feedController.loading && feedController.loadError === "" && cards.count === 0
            canPublish: feedController.canPublish
            isGlobal: root.isGlobal
            Layout.fillWidth: true
            onPublish: root.openPublish()
        }

        Button {
            objectName: "momentsPublish"
            visible: !feedController.loading && feedController.canPublish && cards.count > 0
            Layout.alignment: Qt.AlignRight
            icon.source: "icons/add_photo.svg"
            icon.color: root.color1
            text: "نشر لحظة"
            palette.button: "white"
            onClicked: root.openPublish()
        }

        Repeater {
            id: cards
            model: feedController.loading ? null : feedController.moments
            delegate: MomentCard {
                Layout.fillWidth: true
                feed: feedController
                viewport: root.viewport
                color1: root.color1
                color2: root.color2
                onCommentsWanted: pages.openComments(feedController.openComments(momentId))
                onImageWanted: (index) => pages.openViewer(feedController.imagesOf(momentId), index)
                onMenuChosen: (action) => root.menuAction(momentId, action)
            }
        }
    }

    function menuAction(momentId, action) {
        if (action === "download") {
            const choices = feedController.downloadChoices(momentId)
            if (choices.length === 1)
                feedController.saveImage(choices[0])
            else if (choices.length > 1)
                imageChoice.ask(choices)
        } else if (action === "edit") {
            pages.openPublish(feedController.openEdit(momentId))
        } else if (action === "delete") {
            confirmDelete.ask(momentId, false)
        } else if (action === "delete_warning") {
            confirmDelete.ask(momentId, true)
        } else if (action === "report") {
            feedController.report(momentId)
        }
    }

    MomentPages {
        id: pages
        color1: root.color1
        color2: root.color2
        feed: feedController
    }

    Dialog {
        id: confirmDelete
        objectName: "momentDeleteDialog"
        property string momentId: ""
        property bool warn: false
        function ask(id, withWarning) { momentId = id; warn = withWarning; open() }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: warn ? "حذف اللحظة وإرسال تحذير" : "حذف اللحظة"
        Label { text: confirmDelete.warn ? "هل تريد حذف هذه اللحظة المخالفة؟" : "هل تريد حذف هذه اللحظة؟" }
        footer: DialogButtonBox {
            Button { text: "إلغاء"; onClicked: confirmDelete.reject() }
            Button { objectName: "momentDeleteConfirm"; text: "حذف"; onClicked: confirmDelete.accept() }
        }
        onAccepted: warn ? feedController.deleteMomentAndWarn(momentId) : feedController.deleteMoment(momentId)
    }

    Dialog {
        id: warningDialog
        objectName: "momentWarningDialog"
        property string targetRoomId: ""
        property string ownerUserId: ""
        function ask(roomId, userId) { targetRoomId = roomId; ownerUserId = userId; warningField.text = ""; open() }
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(360, parent.width - 32)
        modal: true
        title: "إرسال تحذير لناشر اللحظة"
        TextArea {
            id: warningField
            objectName: "momentWarningField"
            width: parent.width
            placeholderText: "اكتب الرسالة التحذيرية"
            horizontalAlignment: TextEdit.AlignRight
            // Right-aligned Arabic whatever the window's direction.
            LayoutMirroring.enabled: false
            wrapMode: TextEdit.Wrap
        }
        footer: DialogButtonBox {
            Button { text: "إلغاء"; onClicked: warningDialog.reject() }
            Button {
                objectName: "momentWarningSend"
                text: "إرسال"
                onClicked: {
                    if (warningField.text.trim() === "")
                        return
                    feedController.sendWarning(warningDialog.targetRoomId, warningDialog.ownerUserId, warningField.text)
                    warningDialog.close()
                }
            }
        }
    }

    Dialog {
        id: imageChoice
        objectName: "momentImageChoice"
        property var paths: []
        function ask(list) { paths = list; open() }
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(360, parent.width - 32)
        height: Math.min(parent.height * 0.65, implicitHeight)
        modal: true
        title: "اختر الصورة"
        GridView {
            id: choiceGrid
            LayoutMirroring.enabled: true
            anchors.fill: parent
            implicitHeight: Math.ceil(imageChoice.paths.length / 2) * cellHeight
            cellWidth: width / 2
            cellHeight: cellWidth
            clip: true
            model: imageChoice.paths
            delegate: Item {
                id: choice
                required property string modelData
                width: choiceGrid.cellWidth
                height: choiceGrid.cellHeight
                MomentImage {
                    anchors.fill: parent
                    anchors.margins: 4
                    source: feedController.mediaUrl(choice.modelData)
                }
                TapHandler {
                    onTapped: { imageChoice.close(); feedController.saveImage(choice.modelData) }
                }
            }
        }
        footer: DialogButtonBox {
            Button { text: "إغلاق"; onClicked: imageChoice.reject() }
        }
    }
}
