/*
 * Decides what one room's layer shows by asking the shared coordinator at each read; no part of
 * the effect is kept here. shown() gates the key, the id, the video flag and the media source, so
 * a layer of another room reports the empty state while an effect runs. The coordinator's signals
 * are passed on as the layer's own, which makes the bindings read again.
 */
#include "features/chat/presentation/widgets/entry_effect/entry_effect_layer.h"

#include "core/functions/console.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/controllers/profile_entry_effect_coordinator.h"

// Returned by reference so that a caller can assign through it; null makes the constructor take
// the shared instance.
ProfileEntryEffectCoordinator*& EntryEffectLayer::defaultCoordinator()
{
    static ProfileEntryEffectCoordinator* coordinator = nullptr;
    return coordinator;
}

// The default is read once here, so a replacement must be set before the layer is built.
EntryEffectLayer::EntryEffectLayer(QObject* parent)
    : QObject(parent)
    , m_coordinator(defaultCoordinator() ? defaultCoordinator() : &ProfileEntryEffectCoordinator::instance())
{
    connect(m_coordinator.data(), &ProfileEntryEffectCoordinator::currentEffectChanged, this, &EntryEffectLayer::changed);
    connect(m_coordinator.data(), &ProfileEntryEffectCoordinator::soundEnabledChanged, this,
            &EntryEffectLayer::videoVolumeChanged);
}

void EntryEffectLayer::setRoomId(const QString& roomId)
{
    if (roomId == m_roomId)
        return;
    m_roomId = roomId;
    emit changed();
}

QString EntryEffectLayer::coveredRoomId() const
{
    if (!m_roomId.isEmpty())
        return m_roomId;
    const auto& room = RoomSession::instance().roomModel;
    return room ? room->id : QString();
}

bool EntryEffectLayer::shown() const
{
    const QString room = coveredRoomId();
    // An empty room matches nothing, even an effect whose own room id is empty.
    return m_coordinator && m_coordinator->currentEffect() && !room.isEmpty()
        && m_coordinator->currentEffect()->roomId == room;
}

QString EntryEffectLayer::contentKey() const
{
    if (!shown())
        return kNoEffect;
    // shown() has just established that the effect exists; room "7" with event "e3" gives "7:e3".
    const ProfileEntryEffect& effect = *m_coordinator->currentEffect();
    return effect.roomId + QLatin1Char(':') + effect.eventId;
}

bool EntryEffectLayer::isVideo() const
{
    return shown() && m_coordinator->isVideo();
}

QString EntryEffectLayer::effectId() const
{
    return shown() ? m_coordinator->currentEffect()->eventId : QString();
}

QUrl EntryEffectLayer::mediaSource() const
{
    return shown() ? m_coordinator->mediaSource() : QUrl();
}

// Not gated by shown(): the volume has its own signal.
int EntryEffectLayer::videoVolume() const
{
    return m_coordinator ? m_coordinator->videoVolume() : 0;
}

ProfileEntryVideo::ProfileEntryVideo(QQuickItem* parent) : MpvVideoItem(parent)
{
    connect(this, &MpvVideoItem::failedChanged, this, [this] {
        if (failed())
            consolePrint(QStringLiteral("[PROFILE_ENTRY_EFFECT] video playback failed for %1: %2")
                             .arg(m_effectId, errorString()));
    });
}
