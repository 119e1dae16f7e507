#include "features/room/recording_room_client_repository.h"

#include <algorithm>

namespace {

QFuture<void> done() { return QtFuture::makeReadyFuture(); }

} // namespace

RecordingRoomClientRepository::RecordingRoomClientRepository(QObject* parent)
    : RoomClientRepository(parent), m_peers(new PeersBloc(this))
{
}

RecordingRoomClientRepository::~RecordingRoomClientRepository() = default;

QStringList RecordingRoomClientRepository::callNames() const
{
    QStringList names;
    for (const Call& call : m_calls)
        names << call.name;
    return names;
}

int RecordingRoomClientRepository::count(const QString& name) const
{
    return int(std::count_if(m_calls.cbegin(), m_calls.cend(), [&](const Call& c) { return c.name == name; }));
}

QVariantList RecordingRoomClientRepository::lastArgs(const QString& name) const
{
    for (auto it = m_calls.crbegin(); it != m_calls.crend(); ++it) {
        if (it->name == name)
            return it->args;
    }
    return {};
}

void RecordingRoomClientRepository::setActiveMicProducer(bool active)
{
    if (active)
        startMic();
    else
        stopMic();
}

void RecordingRoomClientRepository::record(const QString& name, QVariantList args)
{
    m_calls.append({name, std::move(args)});
}

void RecordingRoomClientRepository::startMic()
{
    m_pendingMicStart = false;
    m_micProducer = true;
    m_presence.start([this] { return m_sendConnected; }, [this](bool active) { reportMicPresence(active); });
    emit micProducerChanged();
}

void RecordingRoomClientRepository::stopMic()
{
    m_presence.stop();
    const bool had = m_micProducer;
    m_micProducer = false;
    m_pendingMicStart = false;
    if (had)
        emit micProducerChanged();
}

QFuture<void> RecordingRoomClientRepository::dispose()
{
    record(QStringLiteral("dispose"));
    m_presence.stop();
    if (!m_disposed) {
        m_disposed = true;
        m_closed = true;
        m_joined = false;
        m_micProducer = false;
        m_pendingMicStart = false;
        m_joining = false;
    }
    return done();
}

void RecordingRoomClientRepository::close(bool forReconnect)
{
    record(QStringLiteral("close"), {forReconnect});
    m_presence.stop();
    if (!m_disposed) {
        stopMic();
        m_closed = true;
        m_joined = false;
        m_joining = false;
    }
    if (!forReconnect)
        m_speakerRequested = false;
}

QFuture<void> RecordingRoomClientRepository::enableMic()
{
    record(QStringLiteral("enableMic"));
    if (m_disposed || m_micProducer)
        return done();
    switch (m_micStart) {
    case MicStart::Publishes:
        startMic();
        break;
    case MicStart::StaysPending:
        m_pendingMicStart = true;
        break;
    case MicStart::NeverStarts:
        break;
    }
    return done();
}

QFuture<void> RecordingRoomClientRepository::disableMic()
{
    record(QStringLiteral("disableMic"));
    stopMic();
    return done();
}

QFuture<void> RecordingRoomClientRepository::syncSpeakerQueue(const QStringList& speakerIds)
{
    record(QStringLiteral("syncSpeakerQueue"), {speakerIds});
    const bool changed = speakerIds != m_speakerQueue;
    m_speakerQueue = speakerIds;
    if (changed && !speakerIds.contains(ownUserId()) && m_micProducer)
        stopMic();
    return done();
}

QFuture<void> RecordingRoomClientRepository::join(bool amISpeaker, int retryAttempt)
{
    record(QStringLiteral("join"), {amISpeaker, retryAttempt});
    if (!m_disposed) {
        m_closed = false;
        m_joined = true;
    }
    return done();
}

void RecordingRoomClientRepository::subscribeMediaDevices() { record(QStringLiteral("subscribeMediaDevices")); }

QFuture<void> RecordingRoomClientRepository::ensureSpeakerMediaState(bool isSpeaker, bool hasSpeakers)
{
    record(QStringLiteral("ensureSpeakerMediaState"), {isSpeaker, hasSpeakers});
    if (m_disposed)
        return done();
    if (isSpeaker) {
        // A running join takes the speaker request along; otherwise the microphone starts now.
        if (m_joining)
            m_speakerRequested = true;
        else if (!m_micProducer)
            enableMic();
    } else if (m_micProducer) {
        stopMic();
    }
    return done();
}

QFuture<void> RecordingRoomClientRepository::muteMic()
{
    record(QStringLiteral("muteMic"));
    m_micPaused = m_micProducer;
    if (m_micProducer)
        emit micProducerChanged();
    return done();
}

QFuture<void> RecordingRoomClientRepository::unmuteMic()
{
    record(QStringLiteral("unmuteMic"));
    const bool wasPaused = m_micProducer && m_micPaused;
    m_micPaused = false;
    if (wasPaused)
        emit micProducerChanged();
    return done();
}

QFuture<void> RecordingRoomClientRepository::disableSpeaker()
{
    record(QStringLiteral("disableSpeaker"));
    return done();
}

QFuture<void> RecordingRoomClientRepository::enableSpeaker(bool forceAudioRoute)
{
    record(QStringLiteral("enableSpeaker"), {forceAudioRoute});
    return done();
}

QFuture<void> RecordingRoomClientRepository::disableConsumer(const QString& displayName)
{
    record(QStringLiteral("disableConsumer"), {displayName});
    return done();
}

QFuture<void> RecordingRoomClientRepository::enableConsumer(const QString& displayName)
{
    record(QStringLiteral("enableConsumer"), {displayName});
    return done();
}

QFuture<QString> RecordingRoomClientRepository::enableCamera(const QString& deviceId)
{
    record(QStringLiteral("enableCamera"), {deviceId});
    m_cameraProducing = true;
    return QtFuture::makeReadyFuture(QStringLiteral("camera-%1").arg(++m_cameraStarts));
}

QFuture<void> RecordingRoomClientRepository::disableCamera()
{
    record(QStringLiteral("disableCamera"));
    m_cameraProducing = false;
    m_cameraPaused = false;
    return done();
}

void RecordingRoomClientRepository::setCameraPaused(bool paused)
{
    record(QStringLiteral("setCameraPaused"), {paused});
    m_cameraPaused = paused;
}

QFuture<void> RecordingRoomClientRepository::switchCamera()
{
    record(QStringLiteral("switchCamera"));
    return done();
}
