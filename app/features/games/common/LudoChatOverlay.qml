pragma ComponentBehavior: Bound
import QtQuick
import Morvex.Games

// The room's chat over a game: the newest entries in a small translucent panel that fades in
// when something is said and out after a quiet spell. It takes no pointer input, so every touch
// reaches the game underneath.
Item {
    id: overlay
    objectName: "gameChatOverlay"

    property bool isMeeting: false
    property bool compact: false
    // What lies behind the panel (never an item that holds the panel), drawn blurred under it;
    // none gives the translucent panel alone.
    property Item backdrop: null
    readonly property alias model: feed

    implicitWidth: compact ? 350 : 400
    implicitHeight: Math.min(list.contentHeight + 16, compact ? 112 : 190)
    visible: opacity > 0
    opacity: feed.shown ? 1 : 0
    Behavior on opacity {
        NumberAnimation { duration: 350; easing.type: Easing.InOutQuad }
    }
    onOpacityChanged: {
        if (opacity === 0 && !feed.shown)
            feed.fadeOutFinished()
    }

    LudoChatOverlayModel {
        id: feed
        isMeeting: overlay.isMeeting
        compact: overlay.compact
    }

    // The blur: the part of the backdrop under the panel copied at an eighth of its size and
    // drawn back at full size with smooth scaling.
    ShaderEffectSource {
        objectName: "overlayBackdrop"
        anchors.fill: parent
        anchors.margins: 2
        visible: overlay.backdrop !== null
        sourceItem: overlay.backdrop
        hideSource: false
        smooth: true
        sourceRect: overlay.backdropRect(overlay.x, overlay.y, overlay.width, overlay.height, overlay.backdrop)
        textureSize.width: Math.max(1, Math.round(width / 8))
        textureSize.height: Math.max(1, Math.round(height / 8))
    }
    // The panel's place in the backdrop; the arguments are what the place depends on.
    function backdropRect(_x: real, _y: real, w: real, h: real, behind: Item): rect {
        if (!behind || !overlay.parent)
            return Qt.rect(0, 0, 0, 0)
        const at = behind.mapFromItem(overlay, 2, 2)
        return Qt.rect(at.x, at.y, Math.max(0, w - 4), Math.max(0, h - 4))
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: overlay.compact ? "#a6101010" : "#d9ffffff"
        border.color: overlay.compact ? "#33ffffff" : "#22000000"
    }

    ListView {
        id: list
        // No current row: a list keeps an unseen highlight on it, which chases the row at every
        // move and keeps the window drawing frames while it does.
        currentIndex: -1
        anchors { fill: parent; margins: 8 }
        clip: true
        interactive: false
        model: feed
        // The newest entry stays in sight when the entries overflow the panel.
        verticalLayoutDirection: ListView.TopToBottom
        onCountChanged: positionViewAtEnd()
        onContentHeightChanged: positionViewAtEnd()
        delegate: Column {
            id: row
            required property int index
            required property string richText
            width: list.width
            Rectangle {
                visible: row.index > 0
                width: parent.width; height: 1
                color: overlay.compact ? "#26ffffff" : "#1a000000"
            }
            Text {
                objectName: "overlayEntry"
                width: parent.width
                topPadding: 3; bottomPadding: 3
                text: row.richText
                textFormat: Text.StyledText
                wrapMode: Text.Wrap
                maximumLineCount: overlay.compact ? 2 : 3
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignRight
                LayoutMirroring.enabled: false
                color: overlay.compact ? "white" : "#1a1a1a"
                font.pixelSize: overlay.compact ? 12.5 : 14.5
            }
        }
    }
}
