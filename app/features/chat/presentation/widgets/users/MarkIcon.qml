import QtQuick

// One slot of a row's marks strip: keeps its place when it has no picture.
Item {
    id: root
    property url source
    implicitWidth: 18
    implicitHeight: 18

    Image {
        anchors.fill: parent
        visible: status === Image.Ready
        source: root.source
        sourceSize.width: 36
        sourceSize.height: 36
        fillMode: Image.PreserveAspectFit
        asynchronous: true
    }
}
