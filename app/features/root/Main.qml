import QtQuick
import QtQuick.Window

Window {
    id: root
    objectName: "mainWindow"
    title: "Morvex"
    width: 1002
    height: 680
    minimumWidth: 900
    minimumHeight: 600
    visible: true
    color: "#ffffff"
}
