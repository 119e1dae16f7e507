pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Morvex.Widgets

// The user-information dialog: a progress sign while the request runs, the error with a close
// button when it fails, or the five lines of the answer.
PlainPopup {
    id: dialog

    property string state_: ""
    property string error: ""
    property var lines: []

    signal closeRequested()

    objectName: "userInfoDialog"
    modal: true
    width: 400
    padding: 16
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    onClosed: dialog.closeRequested()

    background: Rectangle { color: "white"; radius: 8 }
    contentItem: Column {
        spacing: 10
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        Spinner {
            color: "#757575"
            visible: dialog.state_ === "loading"
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Text {
            objectName: "userInfoError"
            visible: dialog.state_ === "failed"
            width: parent.width
            text: dialog.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 16
            font.bold: true
        }
        Repeater {
            model: dialog.state_ === "done" ? dialog.lines : []
            delegate: Text {
                required property string modelData
                width: 368
                text: modelData
                textFormat: Text.PlainText
                font.pixelSize: 16
                horizontalAlignment: Text.AlignRight
                wrapMode: Text.Wrap
            }
        }
        DialogTextButton {
            objectName: "userInfoClose"
            label: "موافق"
            anchors.left: parent.left
            onClicked: dialog.close()
        }
    }
}
