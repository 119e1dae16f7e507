import QtQuick
import QtQuick.Controls.Basic
import Morvex.Widgets
import Morvex.Profile
import Morvex.Moments

// One member's profile: action bar, remaining time, picture with like level, details, counters,
// "about" and the photo album. Shown as a room window's side panel, as a pushed page or as the
// only page of a second window; each instance has its own controller. Laid out right to left.
Rectangle {
    id: root

    property var user: ({})
    property bool isMe: false
    property string roomId: ""
    property color color1: "transparent"
    property color color2: "transparent"
    property color fontColor: "white"
    property string token: ""
    property bool meeting: false
    // "panel", "page" or "window" (a second window gives no form).
    property string form: "window"
    readonly property alias controller: ctrl

    objectName: "userProfile"
    color: ctrl.hasData ? ctrl.bgColor : "#1f2430"
    clip: true
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    UserProFileController {
        id: ctrl
        user: root.user
        isMe: root.isMe
        roomId: root.roomId
        token: root.token
        color1: root.color1
        fontColor: root.fontColor
        form: root.form
        meeting: root.meeting
        Component.onCompleted: start()
    }

    // While loading: a veil of the main colour and a spinner; back stays possible.
    Rectangle {
        objectName: "profileLoading"
        anchors.fill: parent
        visible: ctrl.isLoading
        color: Qt.rgba(ctrl.color1.r, ctrl.color1.g, ctrl.color1.b, 0.15)
        BusyIndicator {
            anchors.centerIn: parent
            running: ctrl.isLoading
        }
    }

    // A load that failed: its message, a retry and the way back.
    Column {
        objectName: "profileLoadFailed"
        anchors.centerIn: parent
        spacing: 14
        visible: !ctrl.isLoading && ctrl.loadFailed
        Text {
            objectName: "profileLoadError"
            anchors.horizontalCenter: parent.horizontalCenter
            text: ctrl.loadError
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 16
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            Button {
                objectName: "profileRetry"
                text: "إعادة المحاولة"
                onClicked: ctrl.getInfo()
            }
            Button {
                objectName: "profileFailedBack"
                visible: root.form !== "window"
                text: "رجوع"
                onClicked: ctrl.back()
            }
        }
    }

    Item {
        id: content
        objectName: "profileContent"
        anchors.fill: parent
        visible: ctrl.hasData && !ctrl.isLoading

        Image {
            anchors.fill: parent
            source: ctrl.pictureUrl
            fillMode: Image.PreserveAspectCrop
            opacity: 0.35
            asynchronous: true
        }

        // Action bar: report and block (another member), like or edit, back.
        Item {
            id: actionBar
            objectName: "profileActionBar"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 6
            height: 40

            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                ProfileIconButton {
                    objectName: "profileReport"
                    visible: !ctrl.isMe
                    glyph: "⚑"
                    onTapped: ctrl.reportDialog()
                }
                Rectangle {
                    objectName: "profileBlock"
                    visible: !ctrl.isMe
                    width: blockLabel.implicitWidth + 16
                    height: 28
                    radius: 14
                    color: "#d32f2f"
                    Text {
                        id: blockLabel
                        anchors.centerIn: parent
                        text: "حظر / Block"
                        color: "white"
                        font.bold: true
                        font.pixelSize: 12
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: blockDialog.open()
                    }
                }
            }
            ProfileIconButton {
                objectName: "profileEdit"
                anchors.centerIn: parent
                visible: ctrl.isMe && root.form === "panel" && !root.meeting
                glyph: "✎"
                onTapped: ctrl.openEditor()
            }
            ProfileIconButton {
                objectName: "profileLike"
                anchors.centerIn: parent
                visible: !ctrl.isMe
                enabledAction: !ctrl.liking
                glyph: ctrl.isLiked ? "♥" : "♡"
                glyphColor: ctrl.isLiked ? "#ff5252" : "white"
                onTapped: ctrl.like()
            }
            ProfileIconButton {
                objectName: "profileBack"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                visible: root.form !== "window"
                glyph: "→"
                onTapped: ctrl.back()
            }
        }

        Rectangle {
            id: countdownBox
            anchors.top: actionBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 6
            height: Math.max(40, countdownText.implicitHeight + 12)
            radius: 10
            color: "#66000000"
            Text {
                id: countdownText
                objectName: "profileCountdown"
                anchors.centerIn: parent
                width: parent.width - 12
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: ctrl.countdownText
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 14
            }
        }

        Flickable {
            id: scroller
            objectName: "profileScroll"
            anchors.top: countdownBox.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.topMargin: 6
            contentHeight: body.height + 20
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Item {
                id: body
                width: scroller.width
                height: panel.y + panel.height

                Rectangle {
                    id: panel
                    y: 60
                    x: 6
                    width: parent.width - 12
                    height: column.height + 20
                    radius: 14
                    color: "#80000000"

                    Column {
                        id: column
                        y: 150
                        width: parent.width
                        spacing: 10

                        Text {
                            objectName: "profileName"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(250, parent.width - 70)
                            horizontalAlignment: Text.AlignHCenter
                            text: ctrl.data.username ?? ""
                            textFormat: Text.PlainText
                            color: ctrl.nameColor
                            font.pixelSize: 14
                            font.bold: true
                            maximumLineCount: 3
                            wrapMode: Text.Wrap
                            // The member's shield before the name, the flag after it.
                            Image {
                                objectName: "profileShield"
                                visible: ctrl.shieldUrl !== ""
                                anchors.right: parent.left
                                anchors.rightMargin: 4
                                anchors.verticalCenter: parent.verticalCenter
                                width: 50
                                height: 50
                                source: ctrl.shieldUrl
                                fillMode: Image.PreserveAspectFit
                            }
                            Image {
                                objectName: "profileFlag"
                                visible: ctrl.flagUrl !== ""
                                anchors.left: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: 30
                                height: 30
                                source: ctrl.flagUrl
                                fillMode: Image.PreserveAspectFit
                            }
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: parent.width * 0.8
                            horizontalAlignment: Text.AlignHCenter
                            visible: text !== ""
                            text: ctrl.data.nickname ?? ""
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 17
                            wrapMode: Text.Wrap
                        }

                        Grid {
                            anchors.horizontalCenter: parent.horizontalCenter
                            columns: 2
                            spacing: 6
                            property real cell: (column.width - 24) / 2
                            ProfileDetailBox { width: parent.cell; text: ctrl.data.relationship ?? ""; glyph: "❤" }
                            ProfileDetailBox { width: parent.cell; text: ctrl.data.job ?? ""; glyph: "✎" }
                            ProfileDetailBox { width: parent.cell; text: ctrl.data.birthDate ?? ""; glyph: "✱" }
                            ProfileDetailBox { width: parent.cell; text: ctrl.data.birthAddress ?? ""; glyph: "⌂" }
                            ProfileDetailBox { width: parent.cell; text: ctrl.data.gender ?? ""; glyph: "⚥" }
                            ProfileDetailBox { width: parent.cell; text: ctrl.data.liveAddress ?? ""; glyph: "⚲" }
                        }

                        Row {
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: 6
                            property real cell: (column.width - 24) / 3
                            ProfileCounter {
                                width: parent.cell
                                value: UserProFileController.formatCompactNumber(ctrl.data.ludoPoints ?? 0)
                                label: "سكور لودو"
                                tint: "purple"
                            }
                            Rectangle {
                                width: parent.cell
                                height: 56
                                radius: 10
                                color: "#66000000"
                                ScrollingText {
                                    anchors.fill: parent
                                    anchors.margins: 4
                                    visible: ctrl.data.is_animated_text === true
                                    text: ctrl.data.bio ?? ""
                                    color: "white"
                                    font.pixelSize: 15
                                }
                                Text {
                                    anchors.fill: parent
                                    anchors.margins: 4
                                    visible: ctrl.data.is_animated_text !== true
                                    text: ctrl.data.bio ?? ""
                                    textFormat: Text.PlainText
                                    color: "white"
                                    font.pixelSize: 17
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    elide: Text.ElideRight
                                }
                            }
                            ProfileCounter {
                                width: parent.cell
                                value: UserProFileController.formatCompactNumber(ctrl.data.billiardsPoints ?? 0)
                                label: "سكور البلياردو"
                                tint: "green"
                            }
                        }
                        Row {
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: 6
                            property real cell: (column.width - 24) / 3
                            ProfileCounter {
                                objectName: "profileViews"
                                width: parent.cell
                                value: String(ctrl.data.views ?? 0)
                                label: "المشاهدات"
                                tint: "gold"
                            }
                            ProfileCounter {
                                width: parent.cell
                                value: "% " + String(ctrl.data.login_time ?? 0)
                                label: "التواجد"
                                tint: "green"
                            }
                            ProfileCounter {
                                objectName: "profileLikes"
                                width: parent.cell
                                value: String(ctrl.data.likes ?? 0)
                                label: "الاعجابات"
                                tint: "blue"
                                badge: "♥"
                            }
                        }
                        ProfileCounter {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: (column.width - 24) / 3
                            value: String(ctrl.data.banned ?? 0)
                            label: "حظر"
                            tint: "red"
                        }

                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(300, parent.width - 20)
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            visible: text !== ""
                            text: ctrl.data.about ?? ""
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 15
                        }

                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: parent.width - 20
                            height: 40
                            radius: 20
                            color: "#33ffffff"
                            Row {
                                anchors.fill: parent
                                anchors.margins: 4
                                ProfileTabButton {
                                    objectName: "profileAlbumTab"
                                    width: parent.width / 2
                                    height: parent.height
                                    label: "ألبوم الصور"
                                    selected: ctrl.profileContentTab === 0
                                    onTapped: ctrl.setProfileContentTab(0)
                                }
                                ProfileTabButton {
                                    objectName: "profileMomentsTab"
                                    width: parent.width / 2
                                    height: parent.height
                                    label: "اللحظات"
                                    selected: ctrl.profileContentTab === 1
                                    onTapped: ctrl.setProfileContentTab(1)
                                }
                            }
                        }

                        // The member's moments, laid out in full inside this page's scrolling.
                        Rectangle {
                            objectName: "profileMoments"
                            visible: ctrl.profileContentTab === 1
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: parent.width - 20
                            height: visible ? Math.max(120, momentsFeed.height) : 0
                            color: ctrl.imgColor
                            Loader {
                                id: momentsFeed
                                anchors.left: parent.left
                                anchors.right: parent.right
                                active: ctrl.profileContentTab === 1
                                height: item ? (item as Item).implicitHeight : 0
                                // qmllint disable unqualified
                                sourceComponent: ProfileMomentsSection {
                                    memberId: ctrl.memberId
                                    roomId: ctrl.roomId
                                    token: ctrl.token
                                    userId: ctrl.userId
                                    isMe: ctrl.isMe
                                    profileData: ctrl.data
                                    color1: root.color1
                                    color2: root.color2
                                    fontColor: root.fontColor
                                    isGlobal: false
                                    viewport: scroller
                                }
                                // qmllint enable unqualified
                            }
                        }

                        // The album on the member's own colour.
                        Rectangle {
                            objectName: "profileAlbum"
                            visible: ctrl.profileContentTab === 0
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: parent.width - 20
                            height: albumColumn.height + 16
                            radius: 8
                            color: ctrl.imgColor

                            Column {
                                id: albumColumn
                                x: 8
                                y: 8
                                width: parent.width - 16
                                spacing: 8
                                ProfileIconButton {
                                    objectName: "profileAddPhoto"
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    visible: ctrl.canAddPhoto
                                    enabledAction: !ctrl.busy
                                    glyph: "＋"
                                    onTapped: ctrl.getImg("", ctrl.isMe)
                                }
                                Grid {
                                    id: albumGrid
                                    objectName: "profileAlbumGrid"
                                    columns: 4
                                    spacing: 5
                                    visible: ctrl.photos.length > 0
                                    property real cell: (albumColumn.width - 15) / 4
                                    // qmllint disable unqualified
                                    Repeater {
                                        model: ctrl.photos
                                        delegate: Rectangle {
                                            id: cell
                                            required property var modelData
                                            required property int index
                                            objectName: "profilePhoto" + index
                                            width: albumGrid.cell
                                            height: albumGrid.cell
                                            radius: 6
                                            color: "#DDDDDD"
                                            clip: true
                                            Image {
                                                anchors.fill: parent
                                                source: cell.modelData.url !== "" ? cell.modelData.url
                                                                                  : Assets.url("assets/images/thumbnail.jpg")
                                                fillMode: Image.PreserveAspectCrop
                                                asynchronous: true
                                            }
                                            Rectangle {
                                                visible: cell.modelData.newComments
                                                anchors.top: parent.top
                                                anchors.right: parent.right
                                                anchors.margins: 3
                                                width: 15
                                                height: 15
                                                radius: 7.5
                                                color: "red"
                                            }
                                            MouseArea {
                                                anchors.fill: parent
                                                cursorShape: Qt.PointingHandCursor
                                                onClicked: ctrl.openPreview(cell.index)
                                            }
                                        }
                                    }
                                    // qmllint enable unqualified
                                }
                            }
                        }
                    }
                }

                // The picture over the panel's top edge, with the like level under it.
                Rectangle {
                    id: picture
                    objectName: "profilePicture"
                    x: (parent.width - width) / 2
                    y: 0
                    width: 150
                    height: 150
                    radius: 10
                    color: "white"
                    border.width: 3
                    border.color: ctrl.nameColor
                    Image {
                        anchors.fill: parent
                        anchors.margins: 3
                        source: ctrl.pictureUrl !== "" ? ctrl.pictureUrl : Assets.url("assets/images/thumbnail.jpg")
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: ctrl.pictureUrl !== ""
                        cursorShape: Qt.PointingHandCursor
                        onClicked: ctrl.openPreview(-1)
                    }
                    Image {
                        objectName: "profileLikeLevel"
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.top: parent.bottom
                        anchors.topMargin: -14
                        width: 68
                        height: 68
                        source: Assets.url("assets/images/likeLev/" + ctrl.likeLevel + ".png")
                        fillMode: Image.PreserveAspectFit
                        Text {
                            anchors.centerIn: parent
                            text: String(ctrl.data.likes ?? 0)
                            textFormat: Text.PlainText
                            color: ctrl.fontColor
                            font.pixelSize: 10
                            font.bold: true
                        }
                    }
                }
            }
        }
    }

    // The picture viewer this page opened, over the page.
    Loader {
        objectName: "profilePreviewSlot"
        anchors.fill: parent
        active: ctrl.preview !== null
        // qmllint disable unqualified
        sourceComponent: PreviewProfileImg {
            preview: ctrl.preview
            background: root.color1.a > 0 ? root.color1 : "#263238"
            panelColor: root.color2.a > 0 ? root.color2 : "#37474f"
            textColor: root.fontColor
        }
        // qmllint enable unqualified
    }

    ProfileBlockDialog {
        id: blockDialog
        userName: ctrl.data.username ?? ""
        onConfirmed: ctrl.block()
    }
}
