import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtWebEngine
import Morvex.RoomYoutube

// The video picker: the site in a web view; on a watch page the red button hands the page on.
// Closing stops whatever the page plays and leaves it on the home page.
Popup {
    id: root

    required property YoutubePickerRequest dialog

    objectName: "youtubePicker"
    parent: T.Overlay.overlay
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    anchors.centerIn: parent
    width: Math.round((parent ? parent.width : 800) * 0.6)
    height: Math.round((parent ? parent.height : 600) * 0.7)
    background: Rectangle { color: "white"; radius: 12 }
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }

    Component.onCompleted: open()
    onClosed: root.dialog?.dismissed()

    Connections {
        target: root.dialog
        function onCloseRequested() { root.close() }
        function onStopMediaRequested() { stopper.start() }
    }

    // The page's players, then loading, then the home page; each step on its own, and the
    // dialog closes even when the page does not answer.
    QtObject {
        id: stopper
        property bool running: false
        function start() {
            if (running)
                return
            running = true
            fallback.start()
            try {
                web.runJavaScript(root.dialog.stopMediaScript, function () { stopper.finish() })
            } catch (e) {
                stopper.finish()
            }
        }
        function finish() {
            if (!running)
                return
            running = false
            fallback.stop()
            try { web.audioMuted = true } catch (e) {}
            try { web.stop() } catch (e) {}
            try { web.url = root.dialog.home } catch (e) {}
            root.dialog.mediaStopped()
        }
    }
    Timer {
        id: fallback
        interval: 1500
        onTriggered: stopper.finish()
    }

    FocusScope {
        anchors.fill: parent
        focus: true
        // The back action: back in the page, or away from the home page.
        Keys.onPressed: function (event) {
            if (event.key !== Qt.Key_Escape && event.key !== Qt.Key_Back)
                return
            event.accepted = true
            if (root.dialog.isHome(String(web.url)))
                root.dialog.cancel()
            else
                web.goBack()
        }

        Rectangle {
            id: header
            anchors.left: parent.left
            anchors.right: parent.right
            height: 50
            radius: 12
            color: "white"
            Item {
                objectName: "youtubePickerClose"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                Image {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    sourceSize.width: 48
                    sourceSize.height: 48
                    source: "icons/close_cross.svg"
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.dialog.cancel()
                }
            }
        }

        WebEngineView {
            id: web
            objectName: "youtubePickerWeb"
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            profile: VideoSite.profile as WebEngineProfile
            url: root.dialog.home
            settings.javascriptEnabled: true
            settings.javascriptCanOpenWindows: true
            settings.playbackRequiresUserGesture: false
            onLoadingChanged: function (request) { root.dialog.urlReported(String(request.url)) }
            onUrlChanged: root.dialog.urlReported(String(web.url))
            onNavigationRequested: function (request) {
                if (!root.dialog.allowsNavigation(request.url))
                    request.action = WebEngineNavigationRequest.IgnoreRequest
            }
            onNewWindowRequested: function (request) {
                if (root.dialog.allowsNavigation(request.requestedUrl))
                    web.url = request.requestedUrl
            }
        }

        Button {
            id: choose
            objectName: "youtubePickerChoose"
            visible: root.dialog.watchPage
            enabled: !root.dialog.closing
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            text: root.dialog.buttonLabel
            contentItem: Text {
                text: choose.text
                textFormat: Text.PlainText
                color: "white"
                font.bold: true
                font.pixelSize: 16
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitWidth: 140
                implicitHeight: 40
                radius: 6
                color: choose.down ? "#a00000" : "#e00000"
            }
            onClicked: root.dialog.choose(String(web.url))
        }
    }
}
