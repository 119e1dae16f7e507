import QtQuick

// The room's welcome picture at the top of the public list.
Item {
    id: initImage

    required property var row
    property real paneWidth: 600

    width: initImage.paneWidth
    height: picture.status === Image.Ready ? initImage.row.height : 0

    Image {
        id: picture
        anchors.fill: parent
        source: initImage.row.imageUrl
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        horizontalAlignment: initImage.row.align === "center" ? Image.AlignHCenter
                           : initImage.row.align === "left" ? Image.AlignLeft : Image.AlignRight
    }
}
