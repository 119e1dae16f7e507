import QtQuick
import Morvex.Home

// The round group icon of a group card: 37 across with a white outline.
Item {
    id: root

    // Resolved by the model: a local asset for the favourites group, else the server's address.
    property string source: ""
    // The colour around the circle (the card's background).
    property color surroundColor: "white"

    width: 37
    height: 37

    Image {
        anchors.fill: parent
        source: root.source
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: 74
        sourceSize.height: 74
        asynchronous: true
        smooth: true
    }

    CircleMask {
        anchors.fill: parent
        color: root.surroundColor
        outlineColor: "white"
        outlineWidth: 1.5
    }
}
