// A slot for a page that opens from a control: the page's file, and every type it uses, loads when
// the slot first becomes active instead of with the room, which keeps a room at rest several
// MiB smaller. The page's file sits beside this one and takes the slot's inputs, if any, as its
// required properties.
import QtQuick

Loader {
    id: slot

    required property string page
    property var inputs: ({})

    function follow() {
        slot.setSource(slot.active ? Qt.resolvedUrl(slot.page) : "", slot.inputs)
    }

    onActiveChanged: follow()
    Component.onCompleted: follow()
}
