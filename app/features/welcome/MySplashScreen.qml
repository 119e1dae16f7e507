import QtQuick
import QtQuick.Controls.Basic
import Morvex.Welcome

// The first screen of every run: the server's splash, welcome and logo images, the status line,
// the snack bar of a failed fetch and, on the first run, the language choice. Where it goes next
// is decided by the view model.
Item {
    id: root
    objectName: "splashScreen"

    SplashViewModel {
        id: vm
        objectName: "splashViewModel"
    }

    Component.onCompleted: vm.start()

    Rectangle {
        anchors.fill: parent
        color: vm.backgroundColor
    }

    Image {
        objectName: "splashBackground"
        anchors.fill: parent
        source: vm.splashImage
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }

    Column {
        id: content
        anchors.centerIn: parent
        width: parent.width
        spacing: 0

        Item {
            x: 60
            width: parent.width - 120
            height: 180

            Image {
                objectName: "splashWelcome"
                anchors.fill: parent
                source: vm.welcomeImage
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
        }

        Image {
            objectName: "splashLogo"
            anchors.horizontalCenter: parent.horizontalCenter
            source: vm.logoImage
            asynchronous: true
        }

        Item {
            width: 1
            height: 20
        }

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.max(status.implicitWidth, spinner.implicitWidth)
            height: Math.max(status.implicitHeight, spinner.implicitHeight)

            Text {
                id: status
                objectName: "splashLoadingText"
                anchors.centerIn: parent
                visible: vm.loadingTextShown
                text: vm.loadingText
                textFormat: Text.PlainText
                color: vm.loadingColor
                font.pixelSize: 16
                font.family: "Roboto"
            }

            BusyIndicator {
                id: spinner
                objectName: "splashProgress"
                anchors.centerIn: parent
                visible: !vm.loadingTextShown
                running: visible
                implicitWidth: 48
                implicitHeight: 48
                palette.dark: "white"
            }
        }
    }

    // The failed fetch with its retry; it stays until the retry is pressed.
    Rectangle {
        id: snackBar
        objectName: "splashSnackBar"
        visible: vm.failureText.length > 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        height: 52
        radius: 4
        color: "#323232"

        Text {
            objectName: "splashSnackBarText"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: retryButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: vm.failureText
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 14
            elide: Text.ElideRight
        }

        Button {
            id: retryButton
            objectName: "splashRetry"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            text: vm.retryLabel
            onClicked: vm.retry()
            contentItem: Text {
                text: retryButton.text
                textFormat: Text.PlainText
                color: "#90CAF9"
                font.pixelSize: 14
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                color: retryButton.hovered ? "#1AFFFFFF" : "transparent"
                radius: 4
            }
        }
    }

    LanguageDialog {
        id: languageDialog
        objectName: "languageDialog"
        viewModel: vm
        parent: root
        anchors.centerIn: parent
        visible: vm.languageChoiceOpen
    }
}
