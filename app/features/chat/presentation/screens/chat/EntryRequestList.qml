pragma ComponentBehavior: Bound
// Users waiting to enter the locked room, under the left header while the list is open.
import QtQuick
import Morvex.Localization
import Morvex.Room

Item {
    id: list
    objectName: "entryRequestList"
    required property EntryRequestModel requests
    property color fontColor: "black"
    property real windowHeight: 644

    height: requests.open ? windowHeight / 5 : 0
    clip: true
    Behavior on height { NumberAnimation { duration: 400 } }

    Text {
        objectName: "noEntryRequest"
        anchors.centerIn: parent
        visible: list.requests.open && !list.requests.hasWaiting
        text: Loc.tr("NoEntryRequest", Loc.revision)
        font.pixelSize: 15
        color: list.fontColor
    }

    ListView {
        // No current row: a list keeps an unseen highlight on it, which chases the row at every
        // move and keeps the window drawing frames while it does.
        currentIndex: -1
        anchors.fill: parent
        visible: list.requests.hasWaiting
        model: list.requests
        clip: true
        delegate: EntryRequestRow {
            width: ListView.view.width
            requests: list.requests
            fontColor: list.fontColor
        }
    }
}
