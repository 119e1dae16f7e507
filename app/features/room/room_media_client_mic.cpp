// The room media client's microphone: publishing it for a current speaker, closing it when the
// speaker list moves on, the room's mute, and the presence reports.

#include "features/room/room_media_client.h"

#include "core/functions/console.h"

#include "media_stream.h"

// Captures the selected microphone, produces it on the send transport while the user's own id is
// in m_speakers, and takes it down again afterwards. enableMic() opens the device, asks the
// transport for a producer and waits on m_pendingMicProduce, which producerCallback() settles once
// the producer is stored. Both waits are asynchronous, so enableMic() notes m_micStateGeneration
// first and compares it after each; syncSpeakerQueue(), disableMic() and clearLocalMicMedia()
// raise it to make a running start give up. ensureSpeakerMediaState() picks between joining,
// starting and stopping, and needs syncSpeakerQueue() to have stored the list before a start can
// pass shouldPublishMic().
bool RoomMediaClient::shouldPublishMic() const
{
    return !m_closed && !ownUserId().isEmpty() && m_speakers.contains(ownUserId());
}

// Returns the entry by value, so a caller holds a snapshot that outlives a later dispatch.
// disableMic() depends on this: it reads the id first and removes the entry afterwards.
std::optional<LocalProducer> RoomMediaClient::micProducer() const
{
    if (!m_producers)
        return std::nullopt;
    return m_producers->state().mic;
}

// An entry whose producer object is null still counts as active; only an object that reports
// itself closed makes the entry inactive. A true result also proves that m_producers is set and
// micProducer() has a value, which lets callers dereference both.
bool RoomMediaClient::hasActiveMicProducer() const
{
    const std::optional<LocalProducer> mic = micProducer();
    return mic && !(mic->producer && mic->producer->closed());
}

// The flag alone is not enough: it may still be set when the producer has closed by itself, and a
// microphone that is gone must not read as muted.
bool RoomMediaClient::isMicPaused() const
{
    return hasActiveMicProducer() && m_micPaused;
}

// Both failure exits set m_micStartFailure themselves, so enableMic() sets it only for a capture
// that succeeded but brought no usable track.
QFuture<webrtc::Result<std::shared_ptr<webrtc::MediaStream>>> RoomMediaClient::createAudioStream()
{
    using R = webrtc::Result<std::shared_ptr<webrtc::MediaStream>>;
    const std::optional<webrtc::MediaDeviceInfo> input
        = m_devices ? m_devices->state().selectedAudioInput : std::nullopt;
    if (!input) {
        m_micStartFailure = MicStartFailure::NoInputDevice;
        micWarn(QStringLiteral("get-user-media-no-selected-input"));
        return QtFuture::makeReadyFuture(R::failure(QStringLiteral("No selected audio input device")));
    }
    // Noted before the device is opened, so it names the last input tried, even if opening it then
    // fails.
    m_previousAudioInputDeviceId = input->deviceId;
    micEvent(QStringLiteral("get-user-media-start"), {{QStringLiteral("audioInput"), input->deviceId}});
    webrtc::MediaConstraints constraints;
    webrtc::AudioConstraints audio;
    audio.deviceId = input->deviceId;
    constraints.audio = audio;
    return m_deps.ports->getUserMedia(constraints).then(this, [this](const R& result) {
        if (result.ok()) {
            micEvent(QStringLiteral("get-user-media-success"));
        } else {
            // The engine says "not found" for a microphone that went away; any other refusal is
            // a device that would not open.
            m_micStartFailure = result.error.contains(QLatin1String("not found"), Qt::CaseInsensitive)
                ? MicStartFailure::NoInputDevice
                : MicStartFailure::DeviceBusy;
            micError(QStringLiteral("getUserMedia failed"), result.error);
        }
        return result;
    });
}

// The returned future tells only that this call has nothing more to wait for, not that a
// microphone is live. Skipped starts, and the one that hands over to join(), give a future that is
// already finished; success has to be read from hasActiveMicProducer() and the reason for a
// failure from m_micStartFailure.
QFuture<void> RoomMediaClient::enableMic()
{
    activateMicDiagnostics(QStringLiteral("enable-mic"));
    micEvent(QStringLiteral("enable-mic-start"),
        {{QStringLiteral("peerIdEmpty"), m_peerId.isEmpty()},
            {QStringLiteral("sendTransportReady"), m_sendTransport && !m_sendTransport->closed()},
            {QStringLiteral("deviceLoaded"), m_device && m_device->loaded()}});
    // A second call while a producer is live creates nothing new. It only restarts the presence
    // reports, whose new token retires the loop that was running.
    if (hasActiveMicProducer()) {
        startMicPresence(*micProducer());
        micEvent(QStringLiteral("enable-mic-skipped-existing-producer"), {{QStringLiteral("producerId"), micProducer()->id}});
        return QtFuture::makeReadyFuture();
    }
    // The flag covers the whole start, including the capture, while the promise exists only from
    // the produce step on. disableMic() drops the promise but not the flag, so a new start is
    // refused until the old one has unwound.
    if (m_micProduceInProgress || m_pendingMicProduce) {
        micWarn(QStringLiteral("enable-mic-skipped-producer-in-progress"));
        return QtFuture::makeReadyFuture();
    }
    if (m_peerId.isEmpty()) {
        consolePrint(QStringLiteral("WARNING: peerId was empty in enableMic, restoring original: ") + m_originalPeerId);
        m_peerId = m_originalPeerId;
        if (m_peerId.isEmpty()) {
            micWarn(QStringLiteral("cannot-enable-mic-peer-id-empty"));
            consolePrint(QStringLiteral("ERROR: Original peerId is also empty, cannot enable mic"));
            return QtFuture::makeReadyFuture();
        }
    }
    // Taken before the first asynchronous step. The continuations compare this copy with the
    // member to learn whether the speaker list or the microphone changed while they waited.
    const int generation = m_micStateGeneration;
    if (!shouldPublishMic()) {
        micWarn(QStringLiteral("enable-mic-skipped-not-current-speaker"),
            {{QStringLiteral("speakers"), m_speakers}, {QStringLiteral("myId"), ownUserId()}});
        return QtFuture::makeReadyFuture();
    }
    // Without an open send transport there is nothing to produce on, so the work passes to a join
    // as speaker. The future returned here does not wait for that join.
    if (!m_sendTransport || m_sendTransport->closed()) {
        micWarn(QStringLiteral("send-transport-not-ready-enable-mic-rejoin"));
        consolePrint(QStringLiteral("WARNING: sendTransport not ready in enableMic, calling join(true) instead"));
        join(true);
        return QtFuture::makeReadyFuture();
    }
    if (!m_device || !m_device->loaded() || !m_device->canProduce(QStringLiteral("audio"))) {
        m_micStartFailure = MicStartFailure::ServerUnreachable;
        micWarn(QStringLiteral("mediasoup-device-cannot-produce-audio"),
            {{QStringLiteral("deviceLoaded"), m_device && m_device->loaded()}});
        consolePrint(QStringLiteral("WARNING: mediasoupDevice cannot produce audio"));
        return QtFuture::makeReadyFuture();
    }

    // A fresh start: an older failure no longer tells why.
    m_micStartFailure = MicStartFailure::None;
    // Set before the capture begins, so a second call arriving while the device is still opening
    // is turned away rather than opening it twice.
    m_micProduceInProgress = true;
    // QPromise can be moved but not copied, so a shared pointer lets the several continuations
    // hold the same one.
    auto finished = std::make_shared<QPromise<void>>();
    finished->start();
    // Each way out of the continuations below has to call this once; a path that missed it would
    // leave m_micProduceInProgress set and block later starts. The flag is cleared before the
    // promise finishes, so a continuation that runs at once may start the microphone again.
    auto end = [this, finished] {
        m_micProduceInProgress = false;
        finished->finish();
    };
    // The member is cleared only if it still holds this very stream. disableMic() may have taken
    // it out already, and a different stream stored there must stay.
    auto dropStream = [this](const std::shared_ptr<webrtc::MediaStream>& stream, const QString& reason) {
        if (m_localAudioStream == stream)
            m_localAudioStream.reset();
        disposeStream(stream, reason);
    };

    createAudioStream().then(this, [=, this](const webrtc::Result<std::shared_ptr<webrtc::MediaStream>>& captured) {
        // The order of the tests matters: the value may be read only after ok() has held, and the
        // tracks only after the pointer proved non-null.
        if (!captured.ok() || !*captured.value || (*captured.value)->audioTracks().isEmpty()) {
            const QString error = captured.ok() ? QStringLiteral("No audio track captured") : captured.error;
            if (captured.ok())
                m_micStartFailure = MicStartFailure::DeviceBusy;
            micError(QStringLiteral("Error producing mic"), error);
            consolePrint(QStringLiteral("Error producing mic: ") + error);
            if (captured.ok() && *captured.value)
                dropStream(*captured.value, QStringLiteral("enable-mic-produce-error"));
            end();
            return;
        }
        const std::shared_ptr<webrtc::MediaStream> stream = *captured.value;
        m_localAudioStream = stream;
        // The user may have left the speaker list while the device was opening. Say the start
        // noted generation 4 and a new list raised it to 5: 5 != 4, so the stream is disposed
        // before anything is sent.
        if (!shouldPublishMic() || m_micStateGeneration != generation || !m_sendTransport || m_sendTransport->closed()) {
            dropStream(stream, QStringLiteral("enable-mic-speaker-state-changed-before-produce"));
            micWarn(QStringLiteral("enable-mic-aborted-speaker-state-changed"),
                {{QStringLiteral("enableGeneration"), generation}, {QStringLiteral("currentGeneration"), m_micStateGeneration}});
            end();
            return;
        }
        micEvent(QStringLiteral("mic-produce-start"));
        auto pending = std::make_shared<QPromise<std::optional<LocalProducer>>>();
        pending->start();
        // Has to be in place before produce() is called. producerCallback() accepts a microphone
        // producer only while this promise is waiting and closes it otherwise.
        m_pendingMicProduce = pending;
        mediasoup::ProducerOptions options;
        options.track = stream->audioTracks().first();
        options.stream = stream;
        mediasoup::CodecOptions codec;
        // Opus settings for speech: one channel, forward error correction against lost packets,
        // and discontinuous transmission so that silence costs little. The average of 16000 bits
        // per second comes to about 2000 bytes per second before packet headers.
        codec.opusStereo = false;
        codec.opusFec = true;
        codec.opusDtx = true;
        codec.opusMaxPlaybackRate = 48000;
        codec.opusMaxAverageBitrate = 16000;
        options.codecOptions = codec;
        options.appData = QJsonObject{{QStringLiteral("source"), QStringLiteral("mic")}};
        // A refusal only records the reason. It leaves the pending promise unsettled, so the start
        // ends when the timer below fires.
        m_sendTransport->produce(options).then(this, [this](const webrtc::Result<LocalProducer>& produced) {
            if (produced.ok()) {
                producerCallback(*produced.value);
            } else {
                m_micStartFailure = MicStartFailure::ServerUnreachable;
                consolePrint(QStringLiteral("Error producing mic: ") + produced.error);
            }
        });
        micEvent(QStringLiteral("mic-produce-enqueued"));
        // This copy of the pointer keeps the promise alive after disableMic() has reset the
        // member, so the waiting start still gets an answer and can call end(). If the producer
        // came in time the promise is finished and the timer does nothing.
        after(kProducerWaitMs, [this, pending] {
            if (pending->future().isFinished())
                return;
            m_micStartFailure = MicStartFailure::ServerUnreachable;
            micError(QStringLiteral("mic-producer-callback-timeout"), QStringLiteral("timeout"));
            pending->addResult(std::nullopt);
            pending->finish();
        });
        // Three outcomes arrive here: no value, after the timeout or clearLocalMicMedia(); a
        // producer that producerCallback() rejected and closed; or an open one, which must still
        // pass the speaker and generation checks.
        pending->future().then(this, [=, this](const std::optional<LocalProducer>& producer) {
            if (m_pendingMicProduce == pending)
                m_pendingMicProduce.reset();
            if (!producer) {
                dropStream(stream, QStringLiteral("mic-producer-callback-timeout"));
                micWarn(QStringLiteral("audio-stream-disposed-after-producer-timeout"));
                end();
                return;
            }
            const bool closed = producer->producer && producer->producer->closed();
            if (!closed && shouldPublishMic() && m_micStateGeneration == generation) {
                m_micStartFailure = MicStartFailure::None;
                syncPlaybackGain();
                startMicPresence(*producer);
                micEvent(QStringLiteral("enable-mic-success"), {{QStringLiteral("producerId"), producer->id}});
                end();
                return;
            }
            notifyCloseProducer(producer->id, QStringLiteral("enable-mic-speaker-state-changed-after-produce"));
            producer->close();
            // Compared by id, so that only the entry of the producer being closed is removed and
            // another microphone entry would stay.
            if (m_producers && m_producers->state().mic && m_producers->state().mic->id == producer->id)
                m_producers->dispatch(ProducerRemove{QStringLiteral("mic")});
            dropStream(stream, QStringLiteral("enable-mic-speaker-state-changed-after-produce"));
            micWarn(QStringLiteral("enable-mic-closed-unauthorized-producer"),
                {{QStringLiteral("producerId"), producer->id}, {QStringLiteral("enableGeneration"), generation},
                    {QStringLiteral("currentGeneration"), m_micStateGeneration}});
            end();
        });
    });
    return finished->future();
}

// Receives a finished producer, for the microphone or the camera. The microphone's is checked
// against the speaker list and the waiting start; then the signals are connected, the store is
// updated and the waiter is answered.
void RoomMediaClient::producerCallback(const LocalProducer& producer)
{
    micEvent(QStringLiteral("producer-callback"),
        {{QStringLiteral("producerId"), producer.id}, {QStringLiteral("source"), producer.source},
            {QStringLiteral("kind"), producer.kind}});
    // The waiting start is told last: its continuation may run at once and must see the state.
    std::shared_ptr<QPromise<std::optional<LocalProducer>>> waiting;
    if (producer.source == QLatin1String("mic")) {
        // False when no start is waiting, for instance when the producer arrives after the timeout
        // or after disableMic(). Such a latecomer is closed below, since no start is left to own
        // its stream.
        const bool expected = m_pendingMicProduce && !m_pendingMicProduce->future().isFinished();
        if (expected)
            waiting = m_pendingMicProduce;
        if (!shouldPublishMic() || !expected) {
            micWarn(QStringLiteral("producer-callback-rejected-not-current-speaker"),
                {{QStringLiteral("producerId"), producer.id}, {QStringLiteral("hasPendingMicProduce"), expected}});
            notifyCloseProducer(producer.id, QStringLiteral("producer-callback-not-current-speaker"));
            producer.close();
            // The start is answered even on rejection. It then finds a closed producer or a user
            // who is no longer speaker, and drops its stream now instead of at the timeout.
            if (waiting) {
                waiting->addResult(producer);
                waiting->finish();
            }
            return;
        }
    } else if (producer.source == QLatin1String("camera")) {
        m_cameraProducer = producer;
        cameraEvent(QStringLiteral("producer-callback"), {{QStringLiteral("producerId"), producer.id}});
        if (m_pendingCameraProduce && !m_pendingCameraProduce->future().isFinished())
            waiting = m_pendingCameraProduce;
    }
    if (mediasoup::Producer* p = producer.producer.data()) {
        // Id and source are copied because the signal handlers run long after the reference passed
        // to this method has ended.
        const QString id = producer.id;
        const QString source = producer.source;
        connect(p, &mediasoup::Producer::trackEnded, this, [this, id, source] {
            if (source == QLatin1String("camera"))
                cameraWarn(QStringLiteral("producer-track-ended"), {{QStringLiteral("producerId"), id}});
            micWarn(QStringLiteral("producer-track-ended"), {{QStringLiteral("producerId"), id}, {QStringLiteral("source"), source}});
            if (source == QLatin1String("mic")) {
                // The capture stopped on its own: the device failed or was taken.
                m_micStartFailure = MicStartFailure::DeviceBusy;
                // disableMic() does not reset m_micStartFailure, so the reason set just above can
                // still be read after the microphone is down.
                disableMic();
            }
            else if (source == QLatin1String("camera"))
                disableCamera();
        });
        connect(p, &mediasoup::Producer::transportClosed, this, [this, id, source] {
            // Only the producer being reported may end the reports. A late signal from an older
            // one must not silence its successor.
            if (m_presenceProducer && m_presenceProducer->id == id)
                stopMicPresence();
            if (source == QLatin1String("camera"))
                cameraWarn(QStringLiteral("producer-transport-closed"), {{QStringLiteral("producerId"), id}});
            micWarn(QStringLiteral("producer-transport-closed"), {{QStringLiteral("producerId"), id}, {QStringLiteral("source"), source}});
        });
    }
    if (m_producers)
        m_producers->dispatch(ProducerAdd{producer});
    if (producer.source == QLatin1String("mic"))
        scheduleMicProducerStats(producer);
    if (waiting) {
        waiting->addResult(producer);
        waiting->finish();
    }
}

// notify() returns nothing, so the event logged here tells that sending was attempted, not that
// the server received it.
void RoomMediaClient::notifyCloseProducer(const QString& producerId, const QString& reason)
{
    if (producerId.isEmpty())
        return;
    notify(QStringLiteral("closeProducer"), {{QStringLiteral("producerId"), producerId}});
    micEvent(QStringLiteral("close-producer-notified"), {{QStringLiteral("producerId"), producerId}, {QStringLiteral("reason"), reason}});
}

// Works with or without a live producer, so it also cancels a start that is still under way.
QFuture<void> RoomMediaClient::disableMic()
{
    stopMicPresence();
    const std::optional<LocalProducer> mic = micProducer();
    const QString producerId = mic ? mic->id : QString();
    if (!producerId.isEmpty())
        activateMicDiagnostics(QStringLiteral("disable-mic"));
    // Makes an enableMic() that is still capturing or producing fail its generation check and drop
    // what it obtained.
    ++m_micStateGeneration;
    m_micPaused = false;
    micEvent(QStringLiteral("disable-mic-start"), {{QStringLiteral("producerId"), producerId}});
    // The member is emptied first while the local pointer keeps the stream alive until it is
    // disposed below.
    const std::shared_ptr<webrtc::MediaStream> stream = std::exchange(m_localAudioStream, nullptr);
    // Dropped without being finished. A producer that still arrives is then unexpected to
    // producerCallback(), which closes it, and the timer in enableMic() settles the promise.
    m_pendingMicProduce.reset();
    if (m_producers)
        m_producers->dispatch(ProducerRemove{QStringLiteral("mic")});
    if (!producerId.isEmpty())
        notifyCloseProducer(producerId, QStringLiteral("disable-mic"));
    else
        micWarn(QStringLiteral("disable-mic-without-producer-id"));
    disposeStream(stream, QStringLiteral("disable-mic"));
    syncPlaybackGain();
    micEvent(QStringLiteral("disable-mic-finished"), {{QStringLiteral("producerId"), producerId}});
    return QtFuture::makeReadyFuture();
}

// The local counterpart of disableMic(): it clears the same state but sends no closeProducer to
// the server.
void RoomMediaClient::clearLocalMicMedia()
{
    stopMicPresence();
    ++m_micStateGeneration;
    m_micPaused = false;
    const std::shared_ptr<webrtc::MediaStream> stream = std::exchange(m_localAudioStream, nullptr);
    // An answer without a producer sends the start waiting in enableMic() down its timeout branch
    // now, rather than when the timer fires.
    if (m_pendingMicProduce && !m_pendingMicProduce->future().isFinished()) {
        m_pendingMicProduce->addResult(std::nullopt);
        m_pendingMicProduce->finish();
    }
    m_pendingMicProduce.reset();
    if (m_producers)
        m_producers->dispatch(ProducerRemove{QStringLiteral("mic")});
    disposeStream(stream, QStringLiteral("repository-close"));
}

// Accepts null, because callers pass on whatever m_localAudioStream held. It does not clear that
// member; the callers do so beforehand.
void RoomMediaClient::disposeStream(const std::shared_ptr<webrtc::MediaStream>& stream, const QString& reason)
{
    if (!stream)
        return;
    stream->dispose();
    micEvent(QStringLiteral("audio-stream-disposed"), {{QStringLiteral("reason"), reason}});
}

// Muting pauses the producer but keeps it and the capture open, so unmuting needs no new start.
// With no active producer m_micPaused is left as it was, and the request is not remembered for a
// later microphone.
QFuture<void> RoomMediaClient::muteMic()
{
    activateMicDiagnostics(QStringLiteral("mute-mic"));
    const std::optional<LocalProducer> mic = micProducer();
    micEvent(QStringLiteral("mute-mic-start"), {{QStringLiteral("producerId"), mic ? mic->id : QString()}});
    if (hasActiveMicProducer()) {
        m_producers->dispatch(ProducerPaused{QStringLiteral("mic")});
        m_micPaused = true;
        notify(QStringLiteral("pauseProducer"), {{QStringLiteral("producerId"), mic->id}});
        micEvent(QStringLiteral("pause-producer-notified"), {{QStringLiteral("producerId"), mic->id}});
    } else {
        micWarn(QStringLiteral("mute-mic-skipped-no-active-producer"));
    }
    syncPlaybackGain();
    micEvent(QStringLiteral("mute-mic-finished"));
    return QtFuture::makeReadyFuture();
}

QFuture<void> RoomMediaClient::unmuteMic()
{
    activateMicDiagnostics(QStringLiteral("unmute-mic"));
    const std::optional<LocalProducer> mic = micProducer();
    micEvent(QStringLiteral("unmute-mic-start"), {{QStringLiteral("producerId"), mic ? mic->id : QString()}});
    if (hasActiveMicProducer()) {
        m_producers->dispatch(ProducerResumed{QStringLiteral("mic")});
        m_micPaused = false;
        notify(QStringLiteral("resumeProducer"), {{QStringLiteral("producerId"), mic->id}});
        micEvent(QStringLiteral("resume-producer-notified"), {{QStringLiteral("producerId"), mic->id}});
        syncPlaybackGain();
        return QtFuture::makeReadyFuture();
    }
    micWarn(QStringLiteral("unmute-mic-no-active-producer-enable"));
    // Unmuting with nothing to resume becomes a full start, under the same speaker check as any
    // other. The gain is synchronised afterwards whether or not a microphone came of it.
    return enableMic().then(this, [this] { syncPlaybackGain(); });
}

// Compares what the role needs with what exists. A speaker lacking a transport joins as speaker;
// one lacking only the producer starts the microphone on the existing transports; a listener has
// an active microphone stopped and joins to receive if someone is speaking.
QFuture<void> RoomMediaClient::ensureSpeakerMediaState(bool isSpeaker, bool hasSpeakers)
{
    const bool receiveMissing = !isMediasoupReadyForReceive();
    const bool sendMissing = isSpeaker && !isMediasoupReadyForSend();
    const bool micMissing = isSpeaker && !hasActiveMicProducer();
    const bool stopMic = !isSpeaker && hasActiveMicProducer();
    if ((isSpeaker && (receiveMissing || sendMissing || micMissing)) || stopMic || (hasSpeakers && receiveMissing)) {
        activateMicDiagnostics(isSpeaker ? QStringLiteral("speaker-queue-current-user-on-mic")
                : stopMic                ? QStringLiteral("speaker-queue-stop-mic")
                                         : QStringLiteral("speaker-queue-listener-receive-join"));
    }
    // Does not return: a former speaker who also lacks the receive side goes on to the listener
    // join at the end.
    if (stopMic) {
        micEvent(QStringLiteral("speaker-media-state-stop-mic"), {{QStringLiteral("hasSpeakers"), hasSpeakers}});
        disableMic();
    }
    if (isSpeaker && (receiveMissing || sendMissing)) {
        // A join already running is not doubled. The wish to be joined as speaker is left in
        // m_pendingSpeakerJoin instead.
        if (m_joinInProgress) {
            m_pendingSpeakerJoin = true;
        } else {
            micWarn(QStringLiteral("speaker-media-state-join-as-speaker"),
                {{QStringLiteral("reason"), sendMissing ? QStringLiteral("send-not-ready") : QStringLiteral("receive-not-ready")}});
            join(true);
        }
        return QtFuture::makeReadyFuture();
    }
    if (isSpeaker && micMissing) {
        if (m_joinInProgress) {
            m_pendingSpeakerJoin = true;
            return QtFuture::makeReadyFuture();
        }
        micEvent(QStringLiteral("speaker-media-state-enable-mic-on-ready-transport"),
            {{QStringLiteral("reason"), QStringLiteral("mic-producer-missing")}});
        return enableMic();
    }
    if (!isSpeaker && hasSpeakers && receiveMissing && !m_joinInProgress) {
        micWarn(QStringLiteral("speaker-media-state-join-as-listener"), {{QStringLiteral("reason"), QStringLiteral("receive-not-ready")}});
        join(false);
    }
    return QtFuture::makeReadyFuture();
}

// Stores the new list and stops a microphone whose owner is no longer on it. It does not start one
// for a user who was added; that is left to ensureSpeakerMediaState().
QFuture<void> RoomMediaClient::syncSpeakerQueue(const QStringList& next)
{
    const QStringList previous = m_speakers;
    // The comparison includes the order, so going from [A, B] to [B, A] counts as a change.
    const bool changed = previous != next;
    const QString me = ownUserId();
    if (changed && (!previous.isEmpty() || !next.isEmpty())) {
        const bool wasSpeaker = !me.isEmpty() && previous.contains(me);
        const bool isSpeaker = !me.isEmpty() && next.contains(me);
        activateMicDiagnostics(isSpeaker ? QStringLiteral("speaker-queue-current-user-on-mic")
                : wasSpeaker             ? QStringLiteral("speaker-queue-current-user-removed")
                                         : QStringLiteral("speaker-queue-listener-update"),
            30000);
        micEvent(QStringLiteral("speaker-queue-sync"),
            {{QStringLiteral("previousSpeakers"), previous}, {QStringLiteral("nextSpeakers"), next},
                {QStringLiteral("isSpeaker"), isSpeaker}, {QStringLiteral("wasSpeaker"), wasSpeaker}});
    }
    // Raised for any change, even one that keeps the user on the list, so a start under way is
    // abandoned in that case too.
    if (changed)
        ++m_micStateGeneration;
    m_speakers = next;
    // Covers only a producer that is already live. A start still in flight has none yet and is
    // stopped by the generation raised above.
    if (changed && !me.isEmpty() && !next.contains(me) && hasActiveMicProducer()) {
        micWarn(QStringLiteral("speaker-queue-cleared-local-mic"),
            {{QStringLiteral("previousSpeakers"), previous}, {QStringLiteral("nextSpeakers"), next}});
        disableMic();
    }
    if (changed)
        syncPlaybackGain();
    return QtFuture::makeReadyFuture();
}

// The new token outdates the timers of an earlier loop, so two loops cannot report side by side.
// The first report goes out at once, not after an interval.
void RoomMediaClient::startMicPresence(const LocalProducer& producer)
{
    const int token = ++m_presenceToken;
    m_presenceProducer = producer;
    m_presenceRunning = true;
    presenceTick(token);
}

void RoomMediaClient::presenceTick(int token)
{
    // A timer left from an earlier loop ends here without setting another, which is how the old
    // chain dies out.
    if (token != m_presenceToken || !m_presenceRunning)
        return;
    const bool producerOpen = m_presenceProducer && !(m_presenceProducer->producer && m_presenceProducer->producer->closed());
    if (!producerOpen || !shouldPublishMic() || !isMediasoupReadyForSend()) {
        stopMicPresence();
        return;
    }
    // A transport that is not connected is reported as inactive, but the loop goes on, so a later
    // tick can report active again.
    reportMicPresence(m_sendTransport->connectionState() == QLatin1String("connected"));
    after(kPresenceIntervalMs, [this, token] { presenceTick(token); });
}

void RoomMediaClient::stopMicPresence()
{
    ++m_presenceToken;
    m_presenceRunning = false;
    // The stored producer marks that an end is still to be reported. It is cleared first, so a
    // second stop in a row sends no second report.
    if (m_presenceProducer) {
        m_presenceProducer.reset();
        reportMicPresence(false);
    }
}
