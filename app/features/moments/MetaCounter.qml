pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// An icon with a compact count.
RowLayout {
    property string iconSource
    property string count
    spacing: 4
    Image { source: parent.iconSource; sourceSize.width: 18; sourceSize.height: 18 }
    Label { objectName: "metaCount"; text: parent.count; textFormat: Text.PlainText; color: "#334155" }
}
