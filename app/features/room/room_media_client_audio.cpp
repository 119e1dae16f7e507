// The room media client's remote side: consumers, the room's speaker switch, ignored users, the
// playback gain while the own microphone is live, and speaking levels.

#include "features/room/room_media_client.h"

#include "core/functions/console.h"

#include "media_stream.h"
#include "media_stream_track.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <algorithm>

namespace {

// The local half of a pause: a paused consumer's track plays silence until resumed.
void setLocallyEnabled(const PeerConsumer& consumer, bool enabled)
{
    // The consumer object, while it exists, carries the pause itself and the function ends there;
    // switching the stream's tracks by hand is the fallback for a record without one.
    if (mediasoup::Consumer* c = consumer.consumer.data()) {
        enabled ? c->resume() : c->pause();
        return;
    }
    if (consumer.stream) {
        for (const auto& track : consumer.stream->tracks())
            track->setEnabled(enabled);
    }
}

void setVolume(const PeerConsumer& consumer, double volume)
{
    // Video consumers and records without a stream pass through untouched, so callers may hand in
    // whatever consumer they have.
    if (consumer.kind != QLatin1String("audio") || !consumer.stream)
        return;
    for (const auto& track : consumer.stream->audioTracks())
        track->setVolume(volume);
}
} // namespace

// An id sits in at most one of the two sets, because marking moves it from one to the other. An id
// in neither belongs to a consumer this client has not yet paused or resumed, and enableSpeaker
// still counts that one as to be resumed.
void RoomMediaClient::markPaused(const QString& id)
{
    m_pausedConsumers.insert(id);
    m_resumedConsumers.remove(id);
}

void RoomMediaClient::markResumed(const QString& id)
{
    m_resumedConsumers.insert(id);
    m_pausedConsumers.remove(id);
}

bool RoomMediaClient::hasSharedMicFeedbackRisk() const
{
    // A missing speakerMuted callback counts as speaker on. The risk needs all of it at once:
    // sound coming out, at least two speakers, the own id among them and a live microphone
    // producer.
    const bool speakerOn = !(m_deps.speakerMuted && m_deps.speakerMuted());
    return speakerOn && m_speakers.size() > 1 && !ownUserId().isEmpty() && m_speakers.contains(ownUserId())
        && hasActiveMicProducer();
}

double RoomMediaClient::effectiveRemotePlaybackVolume() const
{
    // With a base volume of 1.0 the result is 0.32 while the risk holds and 1.0 otherwise; a base
    // of 0.5 gives 0.16 or 0.5. The clamp keeps a base outside 0..1 from reaching the tracks.
    return std::clamp(m_remotePlaybackVolume * (hasSharedMicFeedbackRisk() ? 0.32 : 1.0), 0.0, 1.0);
}

void RoomMediaClient::syncPlaybackGain()
{
    if (!m_peers)
        return;
    // Computed once, so all peers get the same gain in one pass. Consumers that arrive later get
    // theirs in consumerCallback.
    const double target = effectiveRemotePlaybackVolume();
    int count = 0;
    for (const Peer& peer : m_peers->state().peers) {
        if (peer.audio) {
            setVolume(*peer.audio, target);
            ++count;
        }
    }
    micEvent(QStringLiteral("sync-playback-gain-finished"),
        {{QStringLiteral("targetVolume"), target}, {QStringLiteral("audioConsumers"), count}});
}

bool RoomMediaClient::speakerOff() const
{
    // Either source is enough. Clearing m_speakerOff alone therefore brings no voice back while
    // the room's switch still reports muted.
    return m_speakerOff || (m_deps.speakerMuted && m_deps.speakerMuted());
}

bool RoomMediaClient::holdsPaused(const Peer& peer) const
{
    // Ignoring goes by the exact display name, not by the peer id: it survives a peer coming back
    // under a new id, and it covers two peers who share a name.
    return m_remotePlaybackSuspended || speakerOff() || m_ignoredNames.contains(peer.displayName);
}

// Sends a request each time it is called, so pauseRemoteAudio and disableConsumer first leave out
// ids that are already in m_pausedConsumers.
void RoomMediaClient::pauseConsumer(const PeerConsumer& consumer)
{
    setLocallyEnabled(consumer, false);
    notify(QStringLiteral("pauseConsumer"), {{QStringLiteral("consumerId"), consumer.id}});
    markPaused(consumer.id);
}

void RoomMediaClient::resumeConsumer(const PeerConsumer& consumer)
{
    setLocallyEnabled(consumer, true);
    notify(QStringLiteral("resumeConsumer"), {{QStringLiteral("consumerId"), consumer.id}});
    // The mark is what stops a later enableSpeaker from sending the same resume again.
    markResumed(consumer.id);
}

void RoomMediaClient::followSelectedOutput(bool force)
{
    const std::optional<webrtc::MediaDeviceInfo> output = m_devices ? m_devices->state().selectedAudioOutput : std::nullopt;
    const std::optional<QString> outputId = output ? std::optional<QString>(output->deviceId) : std::nullopt;
    // Two empty ids compare equal, so having no selection twice in a row does nothing either.
    if (!force && outputId == m_previousAudioOutputDeviceId)
        return;
    // Stored even when nothing is selected. Going from output A to none and back to A thus counts
    // as a change, and A is routed again.
    m_previousAudioOutputDeviceId = outputId;
    if (outputId)
        m_deps.ports->selectAudioOutput(*outputId);
}

void RoomMediaClient::consumerCallback(
    const PeerConsumer& consumer, const QString& peerId, const protoo::WebSocket::Accept& accept)
{
    micEvent(QStringLiteral("consumer-callback"),
        {{QStringLiteral("consumerId"), consumer.id}, {QStringLiteral("remotePeerId"), peerId},
            {QStringLiteral("kind"), consumer.kind}, {QStringLiteral("paused"), consumer.paused}});
    if (mediasoup::Consumer* c = consumer.consumer.data()) {
        // The handlers outlive this call while the consumer reference may not, so they carry a
        // copy of the id.
        const QString id = consumer.id;
        connect(c, &mediasoup::Consumer::trackEnded, this,
            [this, id] { micWarn(QStringLiteral("consumer-track-ended"), {{QStringLiteral("consumerId"), id}}); });
        connect(c, &mediasoup::Consumer::transportClosed, this,
            [this, id] { micWarn(QStringLiteral("consumer-transport-closed"), {{QStringLiteral("consumerId"), id}}); });
    }
    // Set before the answer goes out, so a voice that joins while the own microphone is live
    // starts at the lowered gain and not at full volume.
    setVolume(consumer, effectiveRemotePlaybackVolume());
    // A voice that must not be heard is silenced before its first packet can reach the output,
    // not paused once it has started.
    const Peer* peer = m_peers ? m_peers->state().find(peerId) : nullptr;
    // A peer missing from the holder has no display name to check against the ignored ones, so
    // only the suspension and the speaker switch decide for it.
    const bool startPaused = consumer.kind == QLatin1String("audio")
        && (m_remotePlaybackSuspended || (peer ? holdsPaused(*peer) : speakerOff()));
    if (startPaused)
        setLocallyEnabled(consumer, false);
    accept(QJsonObject{});
    micEvent(QStringLiteral("consumer-accepted"), {{QStringLiteral("consumerId"), consumer.id}});
    // pauseRemoteAudio, enableSpeaker and syncPlaybackGain walk the peers holder, so they can
    // reach this consumer only once it has been added there.
    if (m_peers)
        m_peers->dispatch(PeerAddConsumer{consumer, peerId});
    if (consumer.kind == QLatin1String("audio"))
        scheduleAudioConsumerStats(consumer, peerId);
    // A consumer that starts audible is put in neither set; the next enableSpeaker sends one
    // resume for it and marks it.
    if (!startPaused)
        return;
    // The server resumes a consumer once it is accepted, and may do so after a pause sent right
    // behind the answer: the pause is sent once, when its media comes, which is when the server
    // sends it. A consumer whose media never comes needs none.
    markPaused(consumer.id);
    micEvent(m_remotePlaybackSuspended ? QStringLiteral("pause-new-consumer-while-suspended")
                                       : QStringLiteral("pause-new-consumer"),
        {{QStringLiteral("consumerId"), consumer.id}, {QStringLiteral("remotePeerId"), peerId}});
    const std::shared_ptr<webrtc::MediaStream> stream = consumer.stream;
    const auto tracks = stream ? stream->audioTracks() : QList<std::shared_ptr<webrtc::MediaStreamTrack>>{};
    const QString id = consumer.id;
    // The check runs when the media comes, not now. If the consumer was resumed in the meantime
    // its id has left m_pausedConsumers, and a late pause would silence on the server a voice that
    // should be heard.
    auto pauseOnMedia = [this, id] {
        if (m_pausedConsumers.contains(id))
            notify(QStringLiteral("pauseConsumer"), {{QStringLiteral("consumerId"), id}});
    };
    // With no audio track, or one that is already unmuted, there is no change left to wait for, so
    // the pause goes out at once.
    if (tracks.isEmpty() || !tracks.first()->muted()) {
        pauseOnMedia();
        return;
    }
    // The handler has to disconnect itself, but the connection is known only after connect
    // returns; the shared holder lets it read the value later. Once it has fired, further mutes
    // and unmutes of the track send nothing.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(tracks.first().get(), &webrtc::MediaStreamTrack::mutedChanged, this,
        [once, pauseOnMedia](bool muted) {
            if (muted)
                return;
            disconnect(*once);
            pauseOnMedia();
        });
}

QFuture<void> RoomMediaClient::enableSpeaker(bool forceAudioRoute)
{
    // During a suspension the call changes nothing, m_speakerOff included. Voices come back only
    // through a call made after resumeRemotePlayback.
    if (m_remotePlaybackSuspended) {
        micWarn(QStringLiteral("enable-speaker-skipped-remote-playback-suspended"));
        return QtFuture::makeReadyFuture();
    }
    // Must come before the loop below: holdsPaused reads this flag, and while it is set no peer
    // would qualify for a resume.
    m_speakerOff = false;
    const std::optional<webrtc::MediaDeviceInfo> output = m_devices ? m_devices->state().selectedAudioOutput : std::nullopt;
    const std::optional<QString> outputId = output ? std::optional<QString>(output->deviceId) : std::nullopt;
    // Compared here because followSelectedOutput overwrites the previous id further down.
    const bool outputChanged = outputId != m_previousAudioOutputDeviceId;
    // Ignored members stay paused when the switch comes back on.
    QList<PeerConsumer> toResume;
    if (m_peers) {
        for (const Peer& peer : m_peers->state().peers) {
            // Leaves out consumers already marked resumed and those still held by the switch or an
            // ignored name. If the room's switch still reports muted, the list stays empty.
            if (peer.audio && !m_resumedConsumers.contains(peer.audio->id) && !holdsPaused(peer))
                toResume << *peer.audio;
        }
    }
    // Makes repeated calls cheap: with the same output and no consumer to resume, nothing is sent,
    // routed or logged.
    if (!forceAudioRoute && !outputChanged && toResume.isEmpty())
        return QtFuture::makeReadyFuture();
    micEvent(QStringLiteral("enable-speaker-start"),
        {{QStringLiteral("audioOutputChanged"), outputChanged}, {QStringLiteral("forceAudioRoute"), forceAudioRoute},
            {QStringLiteral("newConsumersToResume"), int(toResume.size())}});
    if (!outputId)
        micWarn(QStringLiteral("enable-speaker-without-selected-output"));
    followSelectedOutput(forceAudioRoute);
    for (const PeerConsumer& consumer : toResume) {
        resumeConsumer(consumer);
        micEvent(QStringLiteral("resume-consumer-notified"), {{QStringLiteral("consumerId"), consumer.id}});
    }
    // The feedback risk depends on the speaker switch, so the gain may have to drop now that sound
    // comes out again.
    syncPlaybackGain();
    micEvent(QStringLiteral("enable-speaker-finished"));
    return QtFuture::makeReadyFuture();
}

QFuture<void> RoomMediaClient::disableSpeaker()
{
    // Stays set until enableSpeaker clears it, so voices that arrive in between start paused
    // through holdsPaused.
    m_speakerOff = true;
    pauseRemoteAudio();
    return QtFuture::makeReadyFuture();
}

void RoomMediaClient::pauseRemoteAudio()
{
    QList<PeerConsumer> toPause;
    if (m_peers) {
        for (const Peer& peer : m_peers->state().peers) {
            // Serves both the speaker switch and the suspension. Consumers paused earlier for
            // another reason are skipped, so the second of two such calls sends nothing for them.
            if (peer.audio && peer.id != m_peerId && !m_pausedConsumers.contains(peer.audio->id))
                toPause << *peer.audio;
        }
    }
    if (toPause.isEmpty())
        return;
    micEvent(QStringLiteral("disable-speaker-start"));
    for (const PeerConsumer& consumer : toPause) {
        pauseConsumer(consumer);
        micEvent(QStringLiteral("pause-consumer-notified"), {{QStringLiteral("consumerId"), consumer.id}});
    }
    micEvent(QStringLiteral("disable-speaker-finished"));
}

const Peer* RoomMediaClient::peerNamed(const QString& username, const char* operation) const
{
    if (m_peers) {
        for (const Peer& p : m_peers->state().peers) {
            if (p.displayName == username)
                return &p;
        }
    }
    // Not in the media room (yet): the choice still holds for his voice when he comes.
    consolePrint(QString::fromUtf8(operation) + QStringLiteral(": no peer named ") + username);
    return nullptr;
}

QFuture<void> RoomMediaClient::enableConsumer(const QString& username)
{
    if (m_remotePlaybackSuspended) {
        micWarn(QStringLiteral("enable-consumer-skipped-remote-playback-suspended"), {{QStringLiteral("username"), username}});
        return QtFuture::makeReadyFuture();
    }
    micEvent(QStringLiteral("enable-consumer-by-username-start"), {{QStringLiteral("username"), username}});
    // Removed before holdsPaused is asked, or the name itself would keep the consumer paused. A
    // peer who is absent now will start audible when he comes, unless the speaker is off.
    m_ignoredNames.remove(username);
    const Peer* peer = peerNamed(username, "enableConsumer");
    // Stopping to ignore someone does not override the room's speaker switch.
    if (!peer || !peer->audio || holdsPaused(*peer))
        return QtFuture::makeReadyFuture();
    if (!m_devices || !m_devices->state().selectedAudioOutput)
        micWarn(QStringLiteral("enable-consumer-without-selected-output"), {{QStringLiteral("username"), username}});
    followSelectedOutput(false);
    const PeerConsumer consumer = *peer->audio;
    resumeConsumer(consumer);
    micEvent(QStringLiteral("enable-consumer-by-username-success"),
        {{QStringLiteral("username"), username}, {QStringLiteral("consumerId"), consumer.id}});
    return QtFuture::makeReadyFuture();
}

QFuture<void> RoomMediaClient::disableConsumer(const QString& username)
{
    micEvent(QStringLiteral("disable-consumer-by-username-start"), {{QStringLiteral("username"), username}});
    m_ignoredNames.insert(username);
    const Peer* peer = peerNamed(username, "disableConsumer");
    // A consumer the speaker switch has already paused needs no second request; the name stored
    // above keeps it paused when the switch comes back on.
    if (!peer || !peer->audio || m_pausedConsumers.contains(peer->audio->id))
        return QtFuture::makeReadyFuture();
    const PeerConsumer consumer = *peer->audio;
    pauseConsumer(consumer);
    micEvent(QStringLiteral("disable-consumer-by-username-success"),
        {{QStringLiteral("username"), username}, {QStringLiteral("consumerId"), consumer.id}});
    return QtFuture::makeReadyFuture();
}

QFuture<void> RoomMediaClient::suspendRemotePlayback()
{
    micEvent(QStringLiteral("remote-playback-suspend"));
    // Set before the pauses go out; from here on consumerCallback starts each new voice silenced,
    // and enableSpeaker and enableConsumer return early.
    m_remotePlaybackSuspended = true;
    // Not the room's switch: voices that come after the suspension ends play.
    pauseRemoteAudio();
    return QtFuture::makeReadyFuture();
}

void RoomMediaClient::resumeRemotePlayback()
{
    micEvent(QStringLiteral("remote-playback-resume"));
    // Lifts the block only and resumes no consumer. To bring back voices paused by the suspension,
    // enableSpeaker has to be called after this, not before.
    m_remotePlaybackSuspended = false;
}

QString RoomMediaClient::nameForPeer(const QString& peerId, const char* notFoundLine) const
{
    if (m_peers) {
        // The holder's name comes first, then the own name for the own id, and last the bare id,
        // so a level is reported even for a peer not known yet.
        if (const Peer* p = m_peers->state().find(peerId))
            return p->displayName.trimmed();
    }
    if (peerId == m_peerId)
        return m_displayName.trimmed();
    consolePrint(QString::fromUtf8(notFoundLine).arg(peerId));
    return peerId.trimmed();
}

void RoomMediaClient::onActiveSpeaker(const QJsonObject& data)
{
    if (!data.contains(QLatin1String("peerId"))) {
        consolePrint(QStringLiteral("no activeSpeaker data: ") + QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact)));
        return;
    }
    const QString name = nameForPeer(data.value(QLatin1String("peerId")).toString(), "activeSpeaker: peer not found for %1, using peerId");
    // The message names a peer without a level, so zero is passed on; levels above zero come from
    // onSpeakingPeers.
    if (m_deps.volumeChange)
        m_deps.volumeChange(name, 0.0);
    consoleDebug(name + QStringLiteral(" (active speaker volume: 0.0)"));
}

void RoomMediaClient::onSpeakingPeers(const QJsonObject& data)
{
    const QString text = QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
    consoleDebug(QStringLiteral("Speaking peers update: ") + text);
    if (!data.value(QLatin1String("peerVolumes")).isArray()) {
        consolePrint(QStringLiteral("no speakingPeers data: ") + text);
        return;
    }
    for (const QJsonValue& entryValue : data.value(QLatin1String("peerVolumes")).toArray()) {
        const QJsonObject entry = entryValue.toObject();
        if (!entry.contains(QLatin1String("peerId")))
            continue;
        // Going through a variant also accepts an id sent as a number, which a direct toString()
        // would turn into an empty string.
        const QString peerId = entry.value(QLatin1String("peerId")).toVariant().toString();
        double level = 0.0;
        if (entry.contains(QLatin1String("volume"))) {
            bool ok = false;
            // Parsed as text, so both -40 and "-40" work. A value that does not parse leaves the
            // level at zero, and the peer is still reported.
            const double v = entry.value(QLatin1String("volume")).toVariant().toString().toDouble(&ok);
            if (!ok) {
                consolePrint(QStringLiteral("error parsing volume for ") + peerId + QStringLiteral(": not a number, defaulting to 0.0"));
            } else {
                // Maps -100..0 to 0..1 and then to 0..3: -50 gives 0.5 and level 1.5, 0 gives
                // level 3. Below 0.05 counts as silence, so -96 gives 0.04 and level 0, while -94
                // gives 0.06 and level 0.18. Values outside the range are clamped first.
                double x = std::clamp((v + 100.0) / 100.0, 0.0, 1.0);
                if (x < 0.05)
                    x = 0.0;
                level = 3.0 * x;
            }
        }
        const QString name = nameForPeer(peerId, "speakingPeers: peer not found for %1, using peerId as name");
        if (m_deps.volumeChange)
            m_deps.volumeChange(name, level);
        consoleDebug(QStringLiteral("updated volume for ") + name + QStringLiteral(": ") + QString::number(level));
    }
}
