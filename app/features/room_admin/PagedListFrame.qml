pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.RoomAdmin
import Morvex.Widgets

// The frame of a paged administration list: loading view, header bar with the title (pages add
// their controls to headerTools), the rows or the closed-list text, and the paging bar.
Item {
    id: root
    required property PagedListController controller
    property color mainColor: "black"
    property color secondColor: "black"
    property color fontColor: "white"
    property string title
    // One row of the payload's "data": the delegate gets modelData and index.
    property Component rowDelegate
    // Controls placed at the end of the header bar.
    default property alias headerTools: tools.data
    // Pages with a bottom bar of their own hide this one.
    property bool showPagingBar: true
    // The paging bar's count label, and an optional band between the header and the rows.
    property string countLabel: "عدد السجلات: "
    property Component band

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(root.mainColor.r, root.mainColor.g, root.mainColor.b, 0.15)
    }

    BusyIndicator {
        objectName: "pagedListLoading"
        anchors.centerIn: parent
        visible: root.controller.loading
        running: visible
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !root.controller.loading

        Rectangle {
            objectName: "pagedListHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            color: root.mainColor
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                Text {
                    objectName: "pagedListTitle"
                    text: root.title
                    textFormat: Text.PlainText
                    color: root.fontColor
                    font.pixelSize: 16
                    font.bold: true
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                }
                Row {
                    id: tools
                    spacing: 8
                }
            }
        }

        Loader {
            objectName: "pagedListBand"
            Layout.fillWidth: true
            active: root.band !== null && root.controller.hasData
            visible: active
            sourceComponent: root.band
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: list
                objectName: "pagedListRows"
                // No current row: a list keeps an unseen highlight on it, which chases the row at every
                // move and keeps the window drawing frames while it does.
                currentIndex: -1
                anchors.fill: parent
                visible: root.controller.hasData
                clip: true
                model: root.controller.rows
                delegate: root.rowDelegate
                reuseItems: true
                ScrollBar.vertical: ScrollBar {}
            }
            Text {
                objectName: "pagedListClosed"
                anchors.centerIn: parent
                width: parent.width - 20
                visible: !root.controller.hasData
                text: "هذه القائمة مغلقة وغير متاحة لك X"
                color: "black"
                font.pixelSize: 16
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
        }

        SweepBar {
            objectName: "pagedListBar"
            visible: root.showPagingBar
            Layout.fillWidth: true
            Layout.preferredHeight: 60
            firstColor: root.secondColor
            secondColor: root.mainColor

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 8
                Text {
                    objectName: "pagedListCount"
                    text: root.countLabel + root.controller.itemCount
                    textFormat: Text.PlainText
                    color: root.fontColor
                    font.pixelSize: 14
                }
                Text {
                    objectName: "pagedListPage"
                    text: "رقم الصفحة: " + root.controller.currentPage + "/" + root.controller.pageCount
                    textFormat: Text.PlainText
                    color: root.fontColor
                    font.pixelSize: 14
                    Layout.fillWidth: true
                }
                Image {
                    objectName: "pagedListNext"
                    Layout.preferredWidth: 30
                    Layout.preferredHeight: 30
                    source: Assets.url("assets/images/icons/stn011.png")
                    sourceSize.width: 30
                    sourceSize.height: 30
                    opacity: root.controller.currentPage === root.controller.pageCount ? 0.5 : 1
                    TapHandler { onTapped: root.controller.next() }
                }
                Image {
                    objectName: "pagedListPrevious"
                    Layout.preferredWidth: 30
                    Layout.preferredHeight: 30
                    source: Assets.url("assets/images/icons/stn010.png")
                    sourceSize.width: 30
                    sourceSize.height: 30
                    opacity: root.controller.currentPage === 1 ? 0.5 : 1
                    TapHandler { onTapped: root.controller.previous() }
                }
            }
        }
    }
}
