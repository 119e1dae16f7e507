// Its inline components are built by loaders in other files, so they cannot be bound to this
// file's scope; the linter cannot follow their lookups through the creation context.
// qmllint disable unqualified
import QtQuick
import QtQuick.Controls.Basic
import Morvex.RoomAdmin
import Morvex.Widgets
import Morvex.Navigation

// The room settings hub: the icon strip with its back control over the paged administration
// pages, fed from the room record that the hub loads.
Item {
    id: root
    objectName: "roomSettingPage"
    // The hub lays itself out right to left in both languages.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    // Inputs: the room, the hub's background colour, the acting user and the room model.
    property string roomId
    property color color: "black"
    property var user: ({})
    property var roomModel: ({})
    // In a room window's side panel the back control closes the panel; otherwise it goes back
    // one page.
    property bool inPanel: false
    signal closeRequested()
    // The accounts page asks for the account editor (an empty map for a new account).
    signal accountEditorRequested(var account)

    readonly property RoomSettingController hub: hubController

    RoomSettingController {
        id: hubController
        roomId: root.roomId
        user: root.user
        roomModel: root.roomModel
    }
    // The first load starts one event-loop turn after the hub was built.
    Timer {
        id: startTimer
        interval: 0
        onTriggered: hubController.start()
    }
    Component.onCompleted: startTimer.start()

    function back() {
        if (root.inPanel)
            root.closeRequested()
        else if (!hubController.loading)
            Nav.pop()
    }

    Rectangle {
        objectName: "hubLoading"
        anchors.fill: parent
        visible: hubController.loading
        color: Qt.rgba(root.color.r, root.color.g, root.color.b, 0.15)
        BusyIndicator {
            anchors.centerIn: parent
            running: parent.visible
        }
    }

    Rectangle {
        objectName: "hubError"
        anchors.fill: parent
        visible: hubController.loadFailed
        color: Qt.rgba(root.color.r, root.color.g, root.color.b, 0.15)
        Column {
            anchors.centerIn: parent
            width: parent.width - 40
            spacing: 12
            Text {
                width: parent.width
                text: "تعذر تحميل إعدادات الغرفة"
                font.pixelSize: 16
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "hubErrorText"
                width: parent.width
                text: hubController.errorText
                textFormat: Text.PlainText
                color: "#666666"
                font.pixelSize: 12
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                Button {
                    objectName: "hubRetry"
                    text: "إعادة المحاولة"
                    onClicked: hubController.reload()
                }
                Button {
                    objectName: "hubErrorBack"
                    text: "رجوع"
                    onClicked: root.back()
                }
            }
        }
    }

    Column {
        id: content
        objectName: "hubContent"
        anchors.fill: parent
        visible: !hubController.loading && !hubController.loadFailed
        // The pager opens on the room information page once there is something to show.
        property bool positioned: false
        onVisibleChanged: {
            if (visible && !positioned) {
                positioned = true
                positionTimer.start()
            }
        }
        // Positioning waits one event-loop turn so the pager has laid out its pages.
        Timer {
            id: positionTimer
            interval: 0
            onTriggered: {
                pager.currentIndex = HubPages.rowOf(hubController.currentIndex)
                pager.positionViewAtIndex(pager.currentIndex, ListView.Beginning)
            }
        }

        SweepBar {
            id: strip
            objectName: "hubStrip"
            width: parent.width
            height: 50
            firstColor: hubController.secondColor
            secondColor: hubController.mainColor

            Row {
                anchors.left: parent.left
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                layoutDirection: Qt.RightToLeft
                spacing: 10

                Repeater {
                    model: HubPages.pages
                    delegate: Image {
                        id: hubIcon
                        required property var modelData
                        required property int index
                        objectName: "hubIcon" + modelData.index
                        width: 30
                        height: 30
                        sourceSize.width: 30
                        sourceSize.height: 30
                        source: Assets.url(modelData.icon)
                        opacity: modelData.index === hubController.currentIndex ? 1 : 0.5
                        TapHandler {
                            onTapped: {
                                // A page chosen before the first positioning ran keeps the pager.
                                positionTimer.stop()
                                pager.currentIndex = hubIcon.index
                                hubController.currentIndex = hubIcon.modelData.index
                            }
                        }
                    }
                }
                Image {
                    objectName: "hubBack"
                    width: 30
                    height: 30
                    sourceSize.width: 30
                    sourceSize.height: 30
                    source: Assets.url("assets/images/icons/back.png")
                    TapHandler { onTapped: root.back() }
                }
            }
        }

        ListView {
            id: pager
            objectName: "hubPager"
            width: parent.width
            height: parent.height - strip.height
            orientation: ListView.Horizontal
            layoutDirection: Qt.RightToLeft
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            preferredHighlightBegin: 0
            preferredHighlightEnd: width
            highlightMoveDuration: 100
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            cacheBuffer: 0
            model: HubPages.pages
            currentIndex: HubPages.rowOf(7)
            onMovementEnded: {
                const row = pager.indexAt(pager.contentX + pager.width / 2, 0)
                if (row >= 0)
                    hubController.currentIndex = HubPages.pages[row].index
            }
            delegate: Loader {
                required property var modelData
                width: pager.width
                height: pager.height
                // Pages are built while the hub shows content and rebuilt after each reload.
                active: !hubController.loading && !hubController.loadFailed
                sourceComponent: root.pageComponent(modelData.page)
            }
        }
    }

    function pageComponent(name) {
        switch (name) {
        case "FilterWordPage": return filterWordPage
        case "RoomFilesPage": return roomFilesPage
        case "AdminReportsPage": return adminReportsPage
        case "RoomLogPage": return roomLogPage
        case "BlockedPage": return blockedPage
        case "MainSettingPage": return mainSettingPage
        case "AccountManagerPage": return accountManagerPage
        case "RoomInfoPage": return roomInfoPage
        }
        return null
    }

    Component {
        id: filterWordPage
        FilterWordPage {
            roomId: root.roomId
            user: root.user
            mainColor: hubController.mainColor
            secondColor: hubController.secondColor
            fontColor: hubController.fontColor
        }
    }
    Component {
        id: roomFilesPage
        RoomFilesPage {
            roomId: root.roomId
            user: root.user
            mainColor: hubController.mainColor
            secondColor: hubController.secondColor
            fontColor: hubController.fontColor
        }
    }
    Component {
        id: adminReportsPage
        AdminReportsPage {
            roomId: root.roomId
            user: root.user
            mainColor: hubController.mainColor
            secondColor: hubController.secondColor
            fontColor: hubController.fontColor
        }
    }
    Component {
        id: roomLogPage
        RoomLogPage {
            roomId: root.roomId
            user: root.user
            mainColor: hubController.mainColor
            secondColor: hubController.secondColor
            fontColor: hubController.fontColor
        }
    }
    Component {
        id: blockedPage
        BlockedPage {
            roomId: root.roomId
            user: root.user
            // The room record is a plain map; the key is only known at run time.
            bannedCountries: hubController.roomRecord["bannedCountries"] ?? [] // qmllint disable
            // qmllint disable unqualified
            mainColor: hubController.mainColor
            secondColor: hubController.secondColor
            fontColor: hubController.fontColor
        }
    }
    Component {
        id: accountManagerPage
        AccountManagerPage {
            roomId: root.roomId
            user: root.user
            roomRecord: hubController.roomRecord
            mainColor: hubController.mainColor
            secondColor: hubController.secondColor
            fontColor: hubController.fontColor
            onEditorRequested: (account) => root.accountEditorRequested(account)
        }
    }
    Component {
        id: mainSettingPage
        MainSettingPage {
            hub: hubController
            roomId: root.roomId
            user: root.user
            roomRecord: hubController.roomRecord
            mainColor: hubController.mainColor
            secondColor: hubController.secondColor
            fontColor: hubController.fontColor
            borderColor: hubController.borderColor
            welcomeColor: hubController.welcomeColor
        }
    }
    Component {
        id: roomInfoPage
        RoomInfoPage {
            hub: hubController
            roomId: root.roomId
            user: root.user
            roomRecord: hubController.roomRecord
            mainColor: hubController.mainColor
            fontColor: hubController.fontColor
        }
    }
}
