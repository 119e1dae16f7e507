import QtQuick
import QtQuick.Window
import Morvex.Localization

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
    LayoutMirroring.enabled: Loc.rightToLeft
    LayoutMirroring.childrenInherit: true
}
