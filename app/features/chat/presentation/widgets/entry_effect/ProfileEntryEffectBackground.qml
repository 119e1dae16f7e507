import QtQuick
import Morvex.EntryEffect

// The top layer of a room's message area: the current entry effect of this room, a picture or a
// looping video, over the messages. It never takes the pointer. A change of effect cross-fades:
// the new one fades in over 260 ms shrinking from 102.5 %, the old one fades out over 220 ms
// growing back to 102.5 %, the new one on top.
Item {
    id: root

    property string roomId
    readonly property alias effects: effectsModel
    // The content now shown, for tests.
    property var current: null

    enabled: false

    EntryEffectLayer {
        id: effectsModel
        roomId: root.roomId
        onContentKeyChanged: root.swap()
    }

    Component.onCompleted: swap()

    function swap() {
        const old = root.current
        if (old && old.key === effectsModel.contentKey)
            return
        const next = content.createObject(root, {
            key: effectsModel.contentKey, video: effectsModel.isVideo, source: effectsModel.mediaSource, effectId: effectsModel.effectId,
            z: old ? old.z + 1 : 1
        })
        root.current = next
        if (old)
            old.leave()
    }

    // qmllint disable unqualified
    Component {
        id: content
        Item {
            id: shown
            property string key
            property bool video: false
            property url source
            property string effectId
            objectName: "entryEffectContent"
            anchors.fill: parent
            opacity: 0
            scale: 1.025

            function leave() {
                fadeIn.stop()
                fadeOut.start()
            }

            ParallelAnimation {
                id: fadeIn
                running: true
                NumberAnimation { target: shown; property: "opacity"; to: 1; duration: 260; easing.type: Easing.OutCubic }
                NumberAnimation { target: shown; property: "scale"; to: 1; duration: 260; easing.type: Easing.OutCubic }
            }
            SequentialAnimation {
                id: fadeOut
                ParallelAnimation {
                    NumberAnimation { target: shown; property: "opacity"; to: 0; duration: 220; easing.type: Easing.InCubic }
                    NumberAnimation { target: shown; property: "scale"; to: 1.025; duration: 220; easing.type: Easing.InCubic }
                }
                ScriptAction { script: shown.destroy() }
            }

            Image {
                objectName: "entryEffectPicture"
                anchors.fill: parent
                visible: !shown.video && shown.key !== "no-entry-effect"
                source: visible ? shown.source : ""
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
            Loader {
                anchors.fill: parent
                active: shown.video
                sourceComponent: Component {
                    // Its properties come from the platform's video item, which QML tools do not see.
                    // qmllint disable
                    ProfileEntryVideo {
                        objectName: "entryEffectVideo"
                        effectId: shown.effectId
                        looping: true
                        volume: effectsModel.videoVolume
                        // Plays only while its effect is the current one; stops as it fades away.
                        active: effectsModel.contentKey === shown.key
                        source: shown.source
                        visible: !failed
                    }
                    // qmllint enable
                }
            }
        }
    }
    // qmllint enable unqualified
}
