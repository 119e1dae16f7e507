import QtQml

// A menu or dialog made from its file the first time it is asked for. One that never opens costs
// neither its objects nor its types, the unstyled controls' library among them, so a room at rest
// stays smaller; the file is loaded once, when it first opens.
QtObject {
    id: slot

    // The object's file, resolved in the caller's file (Qt.resolvedUrl), since a relative address
    // would be taken from this one.
    required property url source
    // What the object is made under, and lives as long as: a popup's item.
    required property QtObject host
    // Values the object starts with (its required properties among them).
    property var inputs: ({})
    // Bindings of the object's properties, name to function, set in their order once it is made.
    property var bindings: ({})
    // The object, once made.
    readonly property QtObject object: slot.made_

    // Written by get() only.
    property QtObject made_: null

    // Once, right after the object is made: connect its signals here.
    signal made(QtObject object)

    function get() {
        if (slot.made_ === null) {
            const component = Qt.createComponent(slot.source)
            if (component.status !== Component.Ready) {
                console.warn("cannot load " + slot.source + ": " + component.errorString())
                return null
            }
            slot.made_ = component.createObject(slot.host, slot.inputs)
            if (slot.made_ === null) {
                console.warn("cannot make " + slot.source)
                return null
            }
            for (const name in slot.bindings)
                slot.made_[name] = Qt.binding(slot.bindings[name])
            slot.made(slot.made_)
        }
        return slot.made_
    }
}
