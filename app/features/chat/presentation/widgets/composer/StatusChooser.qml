import QtQuick
import Morvex.Widgets
import Morvex.RoomComposer

// The own-user button of the room's header: icon, the no-private-messages marker, "انا" and an
// arrow. A press opens the status chooser dialog.
// Properties:
//   model (read-only)    the StatusChooserModel behind it.
//   dialog (read-only)   the chooser dialog (a Popup), once first opened.
Item {
    id: root
    objectName: "statusChooser"

    readonly property StatusChooserModel model: chooserModel
    readonly property QtObject dialog: chooserDialog.object

    implicitWidth: content.implicitWidth + 16
    implicitHeight: 44

    StatusChooserModel { id: chooserModel }

    Spinner {
        color: "#757575"
        anchors.centerIn: parent
        visible: chooserModel.loading
        width: 28
        height: 28
    }

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: "black"
        opacity: area.containsMouse ? 0.2 : 0
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 4
        visible: !chooserModel.loading
        opacity: 0.7

        Image {
            objectName: "statusOwnIcon"
            // An icon that cannot be loaded shows the plain person.
            property bool failed: false
            anchors.verticalCenter: parent.verticalCenter
            width: 30
            height: 30
            fillMode: Image.PreserveAspectFit
            source: failed ? "icons/person.svg" : chooserModel.ownIcon
            sourceSize.width: 60
            onStatusChanged: if (status === Image.Error) failed = true
        }
        Image {
            objectName: "statusPrivateMarker"
            anchors.verticalCenter: parent.verticalCenter
            visible: chooserModel.privateBlocked
            width: 28
            height: 28
            source: "icons/private_no.svg"
            sourceSize.width: 56
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "انا"
            color: chooserModel.enabled ? "black" : "grey"
            font.pixelSize: 15
            font.bold: true
        }
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            source: "icons/arrow_down.svg"
            sourceSize.width: 32
            opacity: chooserModel.enabled ? 1 : 0.4
        }
    }

    MouseArea {
        id: area
        objectName: "statusChooserArea"
        anchors.fill: parent
        hoverEnabled: true
        enabled: chooserModel.enabled
        onClicked: {
            root.forceActiveFocus()
            if (chooserModel.open())
                chooserDialog.get().open()
        }
    }

    LazyObject {
        id: chooserDialog
        source: Qt.resolvedUrl("StatusChooserDialog.qml")
        host: root
        inputs: ({ chooser: chooserModel })
    }
}
