pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Morvex.Home
import Morvex.Localization
import Morvex.Widgets

// The lobby window: the app bar (groups, favourites, search, menu), then one of the search results,
// the waiting view, the favourites or the groups with the rooms of the selected group, and the
// footer totals. Its own layout stays left to right in both languages.
Item {
    id: root

    objectName: "homePage"
    implicitWidth: 1002
    implicitHeight: 644

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    HomePageModel {
        id: page
    }

    // For tests and the shell.
    readonly property HomePageModel model: page
    // Where the menu was opened; the language menu opens at the same place.
    property point menuPoint

    Component.onCompleted: {
        if (root.Window.window)
            root.Window.window.color = page.topColor
    }

    // The window frame in the look's top colour.
    Rectangle {
        anchors.fill: parent
        color: page.topColor
    }

    Rectangle {
        id: appBar
        objectName: "homeAppBar"
        x: 6
        y: 6
        width: root.width - 12
        height: 45
        radius: 6
        color: page.bottomColor

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            BarIconButton {
                objectName: "locationButton"
                iconSource: Assets.url("assets/images/icons/location_colored.png")
                onClicked: page.showGroupsView()
            }
            BarIconButton {
                objectName: "favouritesButton"
                iconSource: Assets.url("assets/images/icons/star1.png")
                onClicked: page.showFavouritesView()
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 1
                height: 24
                color: "#66ffffff"
            }
            TextField {
                id: searchField
                objectName: "searchField"
                anchors.verticalCenter: parent.verticalCenter
                width: 250
                height: 34
                text: page.searchText
                placeholderText: "Search"
                placeholderTextColor: "#8a8a8a"
                color: "#202020"
                font.pixelSize: 14
                leftPadding: 14
                rightPadding: 36
                verticalAlignment: TextInput.AlignVCenter
                selectByMouse: true
                onTextEdited: page.search(text)
                background: Rectangle {
                    radius: 17
                    color: "#f4f6f4"
                    border.width: searchField.activeFocus ? 2 : 1.5
                    border.color: "#2e7d32"
                }

                Image {
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    source: "qrc:/qt/qml/Morvex/Home/images/search.svg"
                    sourceSize.width: 40
                    sourceSize.height: 40
                }
            }
        }

        BarIconButton {
            id: menuButton
            objectName: "menuButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            iconSource: "qrc:/qt/qml/Morvex/Home/images/menu.svg"
            onTappedAt: (x, y) => {
                root.menuPoint = Qt.point(x, y)
                mainMenu.popup(menuButton, x, y)
            }
        }
    }

    HomeMenu {
        id: mainMenu
        objectName: "homeMenu"

        HomeMenuItem {
            objectName: "languageItem"
            text: "Language"
            onTriggered: languageMenu.popup(menuButton, root.menuPoint.x, root.menuPoint.y)
        }
        HomeMenuItem {
            objectName: "settingsItem"
            text: Loc.tr("Settings", Loc.revision)
            onTriggered: page.openSettings()
        }
        HomeMenuItem {
            objectName: "salesItem"
            text: Loc.tr("SalesRoom", Loc.revision)
            onTriggered: page.selectSalesRoom()
        }
        HomeMenuItem {
            objectName: "paymentItem"
            text: Loc.tr("PaymentRoom", Loc.revision)
            onTriggered: page.openPayment()
        }
        HomeMenuItem {
            objectName: "reloadItem"
            text: Loc.tr("ReloadList", Loc.revision)
            onTriggered: page.reloadList()
        }
        HomeMenuItem {
            objectName: "aboutItem"
            text: Loc.tr("AboutPlatform", Loc.revision)
            onTriggered: page.openAbout()
        }
    }

    HomeMenu {
        id: languageMenu
        objectName: "languageMenu"

        HomeMenuItem {
            objectName: "englishItem"
            text: "English"
            textColor: Loc.locale === "en" ? "white" : "#9e9e9e"
            onTriggered: page.setLanguage("en")
        }
        HomeMenuItem {
            objectName: "arabicItem"
            text: "العربية"
            textColor: Loc.locale === "ar" ? "white" : "#9e9e9e"
            onTriggered: page.setLanguage("ar")
        }
    }

    Rectangle {
        id: content
        objectName: "homeContent"
        x: 6
        y: appBar.y + appBar.height + 8
        width: root.width - 12
        height: Math.max(0, root.height - 110)
        radius: 10
        color: "#eeeeee"
        clip: true

        // Search results.
        ListView {
            id: searchList
            objectName: "searchList"
            // No current row: a list keeps an unseen highlight on it, which chases the row at every
            // move and keeps the window drawing frames while it does.
            currentIndex: -1
            anchors.fill: parent
            anchors.margins: 8
            visible: page.view === "search"
            model: page.searchResults
            spacing: 6
            clip: true
            reuseItems: true
            ScrollBar.vertical: ScrollBar {}
            delegate: RoomCard {
                cards: page.searchResults
                dividerColor: page.dividerColor
                searchForm: true
                x: Math.max(0, (searchList.width - width) / 2)
                width: Math.min(searchList.width - 14, Math.max(480, root.width - 320))
                height: implicitHeight
            }
        }

        WaitingView {
            objectName: "databaseWaitingView"
            anchors.fill: parent
            visible: page.view === "waiting"
        }

        // Favourites.
        Item {
            id: favouritesView
            objectName: "favouritesView"
            anchors.fill: parent
            visible: page.view === "favourites"

            Text {
                objectName: "noFavouritesText"
                anchors.centerIn: parent
                visible: page.favouritesEmpty
                text: Loc.tr("NoAvailableFavRooms", Loc.revision)
                color: "#424242"
                font.pixelSize: 18
                font.bold: true
            }

            ListView {
                id: favouritesList
                objectName: "favouritesList"
                // No current row: a list keeps an unseen highlight on it, which chases the row at every
                // move and keeps the window drawing frames while it does.
                currentIndex: -1
                anchors.fill: parent
                anchors.margins: 8
                visible: !page.favouritesEmpty
                model: page.favourites
                spacing: 6
                clip: true
                reuseItems: true
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AlwaysOn
                }
                delegate: RoomCard {
                    cards: page.favourites
                    dividerColor: page.dividerColor
                    width: favouritesList.width - 14
                    height: implicitHeight
                }
            }
        }

        // Groups and the rooms of the selected group.
        Item {
            id: groupsView
            objectName: "groupsView"
            anchors.fill: parent
            visible: page.view === "groups"

            WaitingView {
                objectName: "loadingView"
                anchors.fill: parent
                visible: page.loading
            }

            Rectangle {
                id: groupsColumn
                x: 8
                y: 8
                width: 300
                height: parent.height - 16
                visible: !page.loading
                color: "white"
                radius: 4
                clip: true

                ListView {
                    id: groupList
                    objectName: "groupList"
                    // No current row: a list keeps an unseen highlight on it, which chases the row at every
                    // move and keeps the window drawing frames while it does.
                    currentIndex: -1
                    anchors.fill: parent
                    anchors.rightMargin: 10
                    model: page.groups
                    spacing: 1
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {
                        parent: groupsColumn
                        x: groupsColumn.width - width
                        y: 0
                        height: groupsColumn.height
                        policy: ScrollBar.AlwaysOn
                    }
                    delegate: GroupCard {
                        width: groupList.width
                        height: implicitHeight
                        frameColor: page.groupsFrameColor
                        onTapped: (index) => page.selectGroup(index)
                    }
                }
            }

            Item {
                id: roomsPanel
                objectName: "roomsPanel"
                anchors.left: groupsColumn.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.rightMargin: 8
                y: 8
                height: parent.height - 16
                visible: !page.loading

                Text {
                    objectName: "noRoomsText"
                    anchors.centerIn: parent
                    visible: page.roomsPanelEmpty
                    text: Loc.tr("NoAvailableFavRooms", Loc.revision)
                    color: "#616161"
                    font.pixelSize: 18
                    font.bold: true
                }

                ListView {
                    id: roomList
                    objectName: "roomList"
                    // No current row: a list keeps an unseen highlight on it, which chases the row at every
                    // move and keeps the window drawing frames while it does.
                    currentIndex: -1
                    anchors.fill: parent
                    visible: !page.roomsPanelEmpty
                    model: page.rooms
                    spacing: 6
                    clip: true
                    reuseItems: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {
                        policy: ScrollBar.AlwaysOn
                    }
                    delegate: RoomCard {
                        cards: page.rooms
                        dividerColor: page.dividerColor
                        width: roomList.width - 14
                        height: implicitHeight
                    }
                }
            }
        }
    }

    // Totals over every group: users and different room names.
    Row {
        objectName: "homeFooter"
        anchors.horizontalCenter: parent.horizontalCenter
        y: content.y + content.height + 10
        height: 28
        spacing: 8
        visible: page.view === "groups" && page.footerVisible

        SvgIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            source: Assets.url("assets/images/icons/group-white.svg")
            color: "#bdbdbd"
        }
        Text {
            objectName: "footerUsers"
            anchors.verticalCenter: parent.verticalCenter
            text: page.totalUsers + " مستخدم"
            textFormat: Text.PlainText
            color: "#bdbdbd"
            font.pixelSize: 14
            font.bold: true
        }
        Item {
            width: 18
            height: 1
        }
        SvgIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 17
            height: 17
            source: Assets.url("assets/images/icons/chat-white.svg")
            color: "#bdbdbd"
        }
        Text {
            objectName: "footerRooms"
            anchors.verticalCenter: parent.verticalCenter
            text: page.totalRooms + " الغرفة"
            textFormat: Text.PlainText
            color: "#bdbdbd"
            font.pixelSize: 14
            font.bold: true
        }
    }
}
