import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvex.Services

// The view of a CustomAlert: square corners, 500 wide, centred; title and message bold black,
// the message right to left and scrollable; one button in the alert's colours.
Popup {
    id: root

    required property CustomAlert alert

    // The alert deletes itself once closed; the view may outlive it briefly.
    readonly property int inset: alert?.verticalInset ?? 8

    objectName: "customAlertDialog"
    modal: true
    padding: 0
    width: alert?.dialogWidth ?? 500
    x: parent && alert ? alert.horizontalInset(parent.width) : 0
    y: parent ? Math.max(inset, Math.round((parent.height - height) / 2)) : 0
    height: Math.min(implicitHeight, parent ? parent.height - 2 * inset : implicitHeight)

    onClosed: alert?.dismissed()

    Connections {
        target: root.alert
        function onCloseRequested() { root.close() }
    }

    // Elevation drawn as a hairline: the software renderer has no shadow effects.
    background: Rectangle {
        color: "white"
        radius: 0
        border.width: 1
        border.color: "#26000000"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        Text {
            objectName: "customAlertTitle"
            visible: root.alert?.hasTitle ?? false
            Layout.fillWidth: true
            Layout.topMargin: 20
            text: root.alert?.displayTitle ?? ""
            textFormat: Text.PlainText
            color: "black"
            font.bold: true
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Flickable {
            id: messageArea
            objectName: "customAlertMessageArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: root.alert?.hasTitle ? 0 : 20
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.preferredHeight: messageText.implicitHeight
            clip: true
            contentWidth: width
            contentHeight: messageText.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Text {
                id: messageText
                objectName: "customAlertMessage"
                width: messageArea.width
                // A right-to-left mark makes the paragraph right to left even when it starts with Latin text.
                text: "\u200F" + (root.alert?.displayMessage ?? "")
                color: "black"
                font.bold: true
                font.pixelSize: 14
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
        }

        Button {
            objectName: "customAlertButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 16
            text: root.alert?.buttonText ?? ""
            onClicked: root.alert?.press()
            contentItem: Text {
                text: root.alert?.buttonText ?? ""
                textFormat: Text.PlainText
                color: root.alert?.buttonTextColor ?? "white"
                font.pixelSize: 14
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitWidth: 88
                implicitHeight: 36
                color: root.alert?.buttonColor ?? "black"
            }
        }
    }
}
