/*
 * Runs one peer's media session in a room: it opens the signalling socket, builds the send and
 * receive transports, and restores microphone and camera after a drop. Join starts an attempt
 * under a new generation number; the socket's open event leads to joinRoom, a chain of requests
 * that ends in the finish lambda or in joinFailed. Callbacks carry their generation and drop out
 * once a newer join, a final close or dispose has moved the counter on. Failed requests are
 * retried with a growing delay, while a lost socket goes through the separate rejoin schedule.
 * After close the object can join again; after dispose it cannot.
 */
#include "features/room/room_media_client.h"

#include "core/diagnostics/server_log.h"
#include "core/functions/console.h"

#include "media_stream.h"
#include "video_renderer.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QPointer>

namespace {


// Decides by message text whether a failed request is worth another join attempt. A timeout that
// arrives as protoo::TimeoutError is recognised by type in joinRoom, so this covers errors known
// by their wording alone. The match is case-sensitive.
bool isRetryableText(const QString& error)
{
    return error.contains(QLatin1String("Request timeout")) || error.contains(QLatin1String("SocketException"))
        || error.contains(QLatin1String("WebSocket"));
}

// The checked answer of "createWebRtcTransport", or the reason it is unusable.
std::optional<mediasoup::TransportOptions> sanitizeTransportInfo(const QJsonValue& answer, QString* error)
{
    if (!answer.isObject()) {
        *error = QStringLiteral("Invalid transport info from server");
        return std::nullopt;
    }
    // Works on a copy, so the key can be renamed without touching the answer. For example
    // {"transportId": "t1"} becomes {"id": "t1"}; when both keys are present, "id" wins and
    // "transportId" is left alone.
    QJsonObject info = answer.toObject();
    if (info.contains(QLatin1String("transportId")) && !info.contains(QLatin1String("id")))
        info.insert(QStringLiteral("id"), info.take(QLatin1String("transportId")));
    if (!info.value(QLatin1String("id")).isString()) {
        *error = QStringLiteral("Transport id is missing or invalid");
        return std::nullopt;
    }
    if (!info.value(QLatin1String("iceParameters")).isObject() || !info.value(QLatin1String("dtlsParameters")).isObject()) {
        *error = QStringLiteral("Missing ICE or DTLS parameters");
        return std::nullopt;
    }
    // The id, ICE parameters and DTLS parameters were checked above. Candidates, SCTP parameters
    // and appData are optional: Qt's conversions turn a missing or wrongly typed value into an
    // empty array or object.
    mediasoup::TransportOptions options;
    options.id = info.value(QLatin1String("id")).toString();
    options.iceParameters = info.value(QLatin1String("iceParameters")).toObject();
    options.iceCandidates = info.value(QLatin1String("iceCandidates")).toArray();
    options.dtlsParameters = info.value(QLatin1String("dtlsParameters")).toObject();
    options.sctpParameters = info.value(QLatin1String("sctpParameters")).toObject();
    options.appData = info.value(QLatin1String("appData")).toObject();
    return options;
}

} // namespace

// The initialisers after m_deps read from m_deps because the parameter has been moved from by
// then. C++ initialises members in declaration order, so m_deps must stay declared ahead of the
// members that copy from it. The rejoin schedule gets its timer through after(), and so runs on
// the injected clock.
RoomMediaClient::RoomMediaClient(Deps deps, QObject* parent)
    : RoomClientRepository(parent)
    , m_deps(std::move(deps))
    , m_clock(m_deps.clock ? m_deps.clock : &MediaClock::system())
    , m_peers(m_deps.peers)
    , m_producers(m_deps.producers)
    , m_devices(m_deps.devices)
    , m_roomId(m_deps.roomId)
    , m_peerId(m_deps.peerId)
    , m_originalPeerId(m_deps.peerId)
    , m_displayName(m_deps.displayName)
    , m_rejoin([this](int ms, std::function<void()> fn) { after(ms, std::move(fn)); })
{
    ServerLog::activate();
    ServerLog::setUserContext(m_peerId, m_displayName);
    ServerLog::setRoomContext(m_roomId);
    // Queued, so that listeners read the pause mark that is set right after the producer's event.
    if (m_producers)
        connect(m_producers, &BlocBase::stateChanged, this, &RoomClientRepository::micProducerChanged,
            Qt::QueuedConnection);
    subscribeMediaDevices();
}

// Destruction without an earlier dispose still has to shut the session down; m_closed tells
// whether that has happened.
RoomMediaClient::~RoomMediaClient()
{
    if (!m_closed)
        dispose();
}

// Passes this as the timer's context and uses m_clock instead of a QTimer, so delays follow the
// clock supplied in the dependencies.
void RoomMediaClient::after(int ms, std::function<void()> fn)
{
    m_clock->singleShot(ms, this, std::move(fn));
}

// Being ready does not mean being connected: a transport that is still new or connecting passes,
// and just a closed or failed one is refused. The socket must have reported open, since
// m_signalling already exists while it is still connecting.
bool RoomMediaClient::isMediasoupReadyForReceive() const
{
    return m_signalling && m_signallingOpen && m_device && m_device->loaded() && m_recvTransport
        && !m_recvTransport->closed() && m_recvTransport->connectionState() != QLatin1String("failed");
}

// Includes the receive conditions, so a usable send transport alone is not enough. It stays false
// for a device that can produce nothing, because no send transport is created then.
bool RoomMediaClient::isMediasoupReadyForSend() const
{
    return isMediasoupReadyForReceive() && m_sendTransport && !m_sendTransport->closed()
        && m_sendTransport->connectionState() != QLatin1String("failed");
}

// Starts an attempt and returns at once with a finished future, so the future says nothing about
// success; the result comes through joinFinished. While an attempt is running, a second call
// starts nothing, but a wish to speak is remembered in m_pendingSpeakerJoin.
QFuture<void> RoomMediaClient::join(bool amISpeaker, int retryAttempt)
{
    if (m_closed)
        return QtFuture::makeReadyFuture();
    if (m_joinInProgress) {
        if (amISpeaker && !m_pendingSpeakerJoin) {
            m_pendingSpeakerJoin = true;
            micEvent(QStringLiteral("room-client-speaker-join-queued-during-active-join"));
        }
        return QtFuture::makeReadyFuture();
    }
    // A remembered wish is taken over here if the earlier attempt ended before it could be served,
    // for example because the socket failed. A call with amISpeaker false then still joins as a
    // speaker.
    const bool effective = amISpeaker || m_pendingSpeakerJoin;
    m_pendingSpeakerJoin = false;
    m_joinInProgress = true;
    // Raising the counter is what retires the callbacks of earlier attempts: if it goes from 3 to
    // 4, a late answer captured with 3 no longer matches and is dropped.
    const int generation = ++m_joinGeneration;
    runJoin(effective, amISpeaker, retryAttempt, generation);
    return QtFuture::makeReadyFuture();
}

void RoomMediaClient::runJoin(bool amISpeaker, bool requested, int retryAttempt, int generation)
{
    if (amISpeaker)
        activateMicDiagnostics(QStringLiteral("join-as-speaker"));
    // The OR keeps a true from an earlier attempt. If the camera was on, the first attempt failed
    // and m_isCameraBroadcasting is false by the second, the camera is still restarted once a join
    // succeeds.
    m_wasCameraBroadcasting = m_wasCameraBroadcasting || m_isCameraBroadcasting;
    ServerLog::setUserContext(m_peerId, m_displayName);
    ServerLog::setRoomContext(m_roomId);
    micEvent(QStringLiteral("room-client-join-called"),
        {{QStringLiteral("amISpeaker"), amISpeaker}, {QStringLiteral("requestedSpeaker"), requested},
            {QStringLiteral("wasCameraBroadcasting"), m_wasCameraBroadcasting},
            {QStringLiteral("retryAttempt"), retryAttempt}});
    if (m_peerId.isEmpty()) {
        consolePrint(QStringLiteral("WARNING: peerId was empty in join(), restoring original: ") + m_originalPeerId);
        m_peerId = m_originalPeerId;
    }
    // Tears down the previous session without raising the generation, since this attempt's own
    // number must stay current. The check that follows stops here if the teardown led to another
    // join or a shutdown.
    close(true);
    if (!isCurrent(generation))
        return;
    // close() dropped the device subscription, so it has to be set up again for the new session.
    subscribeMediaDevices();
    micEvent(QStringLiteral("android-audio-mode-applied-before-websocket"));

    // A closed socket lingers a moment after dispose (so a last frame can leave) and may outlive us.
    m_signalling = m_deps.ports->openSignalling(m_peerId, m_roomId,
        [self = QPointer<RoomMediaClient>(this)] { return self && self->micDiagnosticsOpen(); });
    m_signallingOpen = false;
    // The signalling object has the last word on the peer id, and later requests and logs use its
    // value. m_originalPeerId keeps the id given at construction as the fallback for an empty one.
    m_peerId = m_signalling->peerId();
    consoleDebug(QStringLiteral("websocket pperId ") + m_peerId);
    // The handlers are set before connectToServer, so an early open or failure is not missed.
    MediaSignalling* signalling = m_signalling.get();
    signalling->onRequest = [this, generation](const QJsonObject& request, const protoo::WebSocket::Accept& accept,
                                const protoo::WebSocket::Reject& reject) {
        // A request expects an answer, so a stale one is rejected instead of being ignored as a
        // stale notification is.
        if (generation != m_joinGeneration) {
            reject(500, QStringLiteral("Stale connection"));
            return;
        }
        onServerRequest(request, accept, reject);
    };
    signalling->onNotification = [this, generation](const QJsonObject& notification) {
        if (generation == m_joinGeneration)
            onNotification(notification);
    };
    signalling->onOpen = [this, generation, amISpeaker, retryAttempt] {
        if (generation != m_joinGeneration)
            return;
        m_signallingOpen = true;
        micEvent(QStringLiteral("protoo-websocket-open"),
            {{QStringLiteral("roomId"), m_roomId}, {QStringLiteral("peerId"), m_peerId}});
        // The callback marks the end of the attempt, whether it succeeded or failed. Clearing
        // m_joinInProgress comes first, so join() accepts calls again before a speaker request
        // that was queued meanwhile is served.
        joinRoom(amISpeaker, generation, retryAttempt, [this, generation] {
            if (generation != m_joinGeneration)
                return;
            m_joinInProgress = false;
            if (m_pendingSpeakerJoin && !m_closed) {
                m_pendingSpeakerJoin = false;
                ensureSpeakerMediaState(true, !m_speakers.isEmpty());
            }
        });
    };
    signalling->onFail = [this, generation] {
        if (generation != m_joinGeneration)
            return;
        m_signallingOpen = false;
        // Must be set before onSocketLost, because the scheduled rejoin does nothing unless this
        // mark is still there when its timer fires. close() clears it.
        m_rejoinPending = true;
        m_joinInProgress = false;
        m_micStartFailure = MicStartFailure::ServerUnreachable;
        micWarn(QStringLiteral("protoo-websocket-connection-failed"),
            {{QStringLiteral("roomId"), m_roomId}, {QStringLiteral("peerId"), m_peerId}});
        consolePrint(QStringLiteral("WebSocket connection failed"));
        onSocketLost(generation);
    };
    signalling->onDisconnected = [this, generation] {
        if (generation != m_joinGeneration)
            return;
        m_signallingOpen = false;
        m_rejoinPending = true;
        stopMicPresence();
        m_joinInProgress = false;
        micEvent(QStringLiteral("protoo-websocket-closed"), {{QStringLiteral("closed"), m_closed}});
        // A socket that goes down because the client was disposed must not start a rejoin.
        if (!m_closed)
            onSocketLost(generation);
    };
    signalling->connectToServer();
}

void RoomMediaClient::onSocketLost(int generation)
{
    // A speaker must not stay silently unheard: rejoin a bounded number of times with back-off.
    if (!isCurrent(generation))
        return;
    // The timer re-checks both conditions when it fires, so a join or close made in the meantime
    // cancels this rejoin even if the timer itself still runs.
    const bool scheduled = m_rejoin.schedule([this, generation](int attempt) {
        if (!isCurrent(generation) || !m_rejoinPending)
            return;
        consolePrint(QStringLiteral("media rejoin attempt ") + QString::number(attempt));
        // The role is worked out when the timer fires, not when the socket was lost. The 0 gives
        // the rejoined session a full set of request retries, which are counted apart from the
        // rejoin attempts.
        join(shouldPublishMic() || m_isCameraBroadcasting, 0);
    });
    // A refused schedule with a rejoin still pending just means that one is already waiting. With
    // nothing pending, no further attempt will come, and listeners are told that the room was
    // given up.
    if (!scheduled && !m_rejoin.isPending()) {
        micWarn(QStringLiteral("media-rejoin-exhausted"), {{QStringLiteral("attempts"), m_rejoin.attempt()}});
        emit mediaRoomGivenUp();
    }
}

// Sends its requests strictly one after another: router capabilities, send transport if the device
// can produce, receive transport, then join. Each step starts in the previous step's answer
// handler, and done is called when the chain ends while its generation is still current.
void RoomMediaClient::joinRoom(bool amISpeaker, int generation, int retryAttempt, std::function<void()> done)
{
    micEvent(QStringLiteral("mediasoup-join-start"),
        {{QStringLiteral("roomId"), m_roomId}, {QStringLiteral("peerId"), m_peerId},
            {QStringLiteral("amISpeaker"), amISpeaker}, {QStringLiteral("retryAttempt"), retryAttempt}});
    m_device = std::make_unique<mediasoup::Device>();

    // joinFailed sets the retry timer and done then clears m_joinInProgress. Without that second
    // step the retry's call to join() would be turned away as a duplicate.
    auto fail = [this, amISpeaker, generation, retryAttempt, done](const QString& error, bool retryable) {
        joinFailed(error, retryable, amISpeaker, generation, retryAttempt);
        done();
    };
    // One signalling request of this attempt; its answer is dropped once the attempt is stale.
    auto request = [this, generation, fail](const QString& method, const QJsonObject& data,
                       std::function<void(const QJsonValue&)> next) {
        if (!m_signalling) {
            fail(QStringLiteral("WebSocket is not open"), true);
            return;
        }
        // Both handlers are bound to this object as their context. Since onFailed follows then, an
        // exception thrown while handling an answer also ends up as a failed join, not just a
        // failed request.
        m_signalling->request(method, data)
            .then(this,
                [this, generation, next](const QJsonValue& answer) {
                    if (isCurrent(generation))
                        next(answer);
                })
            .onFailed(this, [this, generation, fail](const std::exception& error) {
                if (!isCurrent(generation))
                    return;
                // The type is tested first because a timeout must count as retryable whatever its
                // message says.
                const bool timeout = dynamic_cast<const protoo::TimeoutError*>(&error) != nullptr;
                const QString text = QString::fromUtf8(error.what());
                fail(text, timeout || isRetryableText(text));
            });
    };

    auto finish = [this, amISpeaker, generation, done](const QJsonValue& answer) {
        m_rejoin.cancel(true);
        m_rejoinPending = false;
        // An answer without a "peers" array gives an empty list, so the join still succeeds and
        // the peers known so far are removed below.
        const QJsonArray peers = answer.toObject().value(QLatin1String("peers")).toArray();
        QStringList peerIds;
        for (const QJsonValue& p : peers) {
            // Going through QVariant accepts numeric ids as well: a peerId of 42 becomes "42",
            // where toString() on the JSON value would give an empty string.
            if (p.isObject() && p.toObject().contains(QLatin1String("peerId")))
                peerIds << p.toObject().value(QLatin1String("peerId")).toVariant().toString();
        }
        micEvent(QStringLiteral("mediasoup-join-success"),
            {{QStringLiteral("peers"), int(peers.size())}, {QStringLiteral("produce"), m_canProduce},
                {QStringLiteral("consume"), true}, {QStringLiteral("peerIds"), peerIds}});
        // Peers the server no longer lists are gone: no ghost rows or cameras after a rejoin.
        if (m_peers) {
            for (const QString& id : m_peers->state().ids()) {
                if (!peerIds.contains(id))
                    m_peers->add(PeerRemove{id});
            }
        }
        for (const QJsonValue& p : peers) {
            consoleDebug(QStringLiteral("p1 is here ")
                + QString::fromUtf8(QJsonDocument(p.toObject()).toJson(QJsonDocument::Compact)));
            // The server names the key "peerId" while the peer list is given "id", so {"peerId":
            // "a1"} is passed on as {"peerId": "a1", "id": "a1"}.
            QJsonObject entry = p.toObject();
            entry.insert(QStringLiteral("id"), entry.value(QLatin1String("peerId")));
            if (m_peers)
                m_peers->add(PeerAdd{entry});
        }
        emit joinFinished(true, {});
        // The first voice heard in the room then does not wait for the receive side's handshakes.
        if (m_recvTransport)
            m_recvTransport->connectEarly();
        // A receive-only session has no microphone or camera to restore. A camera start waiting
        // for this rejoin is answered without a producer id, so it does not wait forever.
        if (!m_canProduce) {
            completePendingCameraReconnect();
            done();
            return;
        }
        // The attempt counts as finished after the microphone start has settled, so a queued
        // speaker request does not run alongside this enableMic().
        QFuture<void> mic = amISpeaker ? enableMic() : QtFuture::makeReadyFuture();
        mic.then(this, [this, generation, done] {
            // done is skipped on purpose when stale: m_joinInProgress may by now belong to a newer
            // join, and clearing it would let two attempts overlap.
            if (!isCurrent(generation))
                return;
            done();
            if (!m_wasCameraBroadcasting)
                return;
            // Cleared before the restart so that one drop leads to one restart. If the session
            // goes stale during the delay below, the waiting camera start is still answered, with
            // no id.
            m_wasCameraBroadcasting = false;
            resetCameraBroadcastForReconnect();
            after(kCameraRestartDelayMs, [this, generation] {
                if (!isCurrent(generation)) {
                    completePendingCameraReconnect();
                    return;
                }
                startCamera(m_lastSelectedCameraDeviceId.value_or(QString()))
                    .then(this, [this](const QString& producerId) {
                        // Has to be read before the next call, which settles the pending reconnect
                        // and with it the difference between the two cases.
                        const bool requested = bool(m_pendingCameraReconnect);
                        completePendingCameraReconnect(producerId);
                        // A camera that ran before the drop is announced anew; a start that asked
                        // for the rejoin gets the id as its answer instead.
                        if (!requested && !producerId.isEmpty())
                            emit cameraReproduced(producerId);
                    });
            });
        });
    };

    // Turns a server answer into a stored transport, or fails the join and returns false so the
    // caller stops the chain. A malformed answer or a failed creation is not retried.
    auto makeTransport = [this, fail](const QJsonValue& answer, bool send) -> bool {
        QString error;
        const std::optional<mediasoup::TransportOptions> options = sanitizeTransportInfo(answer, &error);
        if (!options) {
            fail(error, false);
            return false;
        }
        micEvent(send ? QStringLiteral("send-transport-created") : QStringLiteral("recv-transport-created"),
            {{QStringLiteral("transportId"), options->id}, {QStringLiteral("iceCandidates"), int(options->iceCandidates.size())},
                {QStringLiteral("dtlsRole"), options->dtlsParameters.value(QLatin1String("role")).toString()}});
        std::unique_ptr<MediaTransportPort> transport = m_deps.ports->createTransport(*m_device, send, *options, &error);
        if (!transport) {
            fail(error, false);
            return false;
        }
        // The handlers are attached while the transport is still local, so the member never holds
        // one that is not wired up.
        wireTransport(transport.get(), send);
        (send ? m_sendTransport : m_recvTransport) = std::move(transport);
        return true;
    };

    request(QStringLiteral("getRouterRtpCapabilities"), {}, [=, this](const QJsonValue& answer) {
        micEvent(QStringLiteral("router-rtp-capabilities-received"),
            {{QStringLiteral("rawType"), answer.isObject() ? QStringLiteral("object") : QStringLiteral("other")}});
        QJsonObject caps;
        // Accepts the capabilities either wrapped, as {"routerRtpCapabilities": {...}}, or as the
        // bare object. An answer that is not an object leaves caps empty and is refused by the
        // check below.
        if (answer.isObject()) {
            const QJsonObject o = answer.toObject();
            caps = o.contains(QLatin1String("routerRtpCapabilities"))
                ? o.value(QLatin1String("routerRtpCapabilities")).toObject()
                : o;
        }
        if (caps.isEmpty()) {
            fail(QStringLiteral("Invalid router RTP capabilities"), false);
            return;
        }
        // Loading must come before canProduce, the capability getters and the transports, which
        // all depend on the router's capabilities.
        const webrtc::Status loaded = m_device->load(caps);
        if (!loaded.ok() || !m_device->loaded()) {
            fail(QStringLiteral("Mediasoup device failed to load") + (loaded.ok() ? QString() : QStringLiteral(": ") + loaded.error),
                false);
            return;
        }
        micEvent(QStringLiteral("mediasoup-device-loaded"),
            {{QStringLiteral("canProduceAudio"), m_device->canProduce(QStringLiteral("audio"))},
                {QStringLiteral("canProduceVideo"), m_device->canProduce(QStringLiteral("video"))}});
        // One kind is enough to need a send transport. With neither audio nor video the session
        // joins just to listen and watch.
        m_canProduce = m_device->canProduce(QStringLiteral("audio")) || m_device->canProduce(QStringLiteral("video"));
        const QJsonObject sctp = m_device->sctpCapabilities();
        auto transportRequest = [sctp](const char* direction) {
            return QJsonObject{{QStringLiteral("forceTcp"), false}, {QStringLiteral("sctpCapabilities"), sctp},
                {QStringLiteral("appData"), QJsonObject{{QStringLiteral("direction"), QLatin1String(direction)}}}};
        };
        // The receive half is common to both paths: it runs directly for a receive-only device, or
        // after the send transport exists. Should creating the send transport fail, it never runs
        // and the join is not sent.
        auto afterSend = [=, this] {
            request(QStringLiteral("createWebRtcTransport"), transportRequest("consumer"),
                [=, this](const QJsonValue& recvInfo) {
                    if (!makeTransport(recvInfo, false))
                        return;
                    if (!m_device || !m_device->loaded()) {
                        fail(QStringLiteral("Device not properly loaded before join"), false);
                        return;
                    }
                    // The join request goes last, so the receive transport is already in place
                    // when the server learns what this peer can consume.
                    const QJsonObject joinData{{QStringLiteral("displayName"), m_displayName},
                        {QStringLiteral("device"),
                            QJsonObject{{QStringLiteral("name"), m_displayName},
                                {QStringLiteral("flag"), m_displayName.toLower()},
                                {QStringLiteral("version"), QStringLiteral("desktop-1")}}},
                        {QStringLiteral("rtpCapabilities"), m_device->rtpCapabilities()},
                        {QStringLiteral("sctpCapabilities"), sctp}};
                    request(QStringLiteral("join"), joinData, finish);
                });
        };
        if (!m_canProduce) {
            afterSend();
            return;
        }
        request(QStringLiteral("createWebRtcTransport"), transportRequest("producer"),
            [=](const QJsonValue& sendInfo) {
                if (makeTransport(sendInfo, true))
                    afterSend();
            });
    });
}

// Reports every failed attempt through joinFinished(false), including those that will be retried,
// so a listener may see several failures before a success.
void RoomMediaClient::joinFailed(
    const QString& error, bool retryable, bool amISpeaker, int generation, int retryAttempt)
{
    completePendingCameraReconnect();
    m_micStartFailure = MicStartFailure::ServerUnreachable;
    micError(QStringLiteral("Error in mediasoup join"), error);
    consolePrint(QStringLiteral("Error in _joinRoom: ") + error);
    emit joinFinished(false, error);
    if (!retryable)
        return;
    if (retryAttempt >= kMaxJoinRetries) {
        micWarn(QStringLiteral("mediasoup-join-retries-exhausted"),
            {{QStringLiteral("retryAttempt"), retryAttempt}, {QStringLiteral("maxRetries"), kMaxJoinRetries},
                {QStringLiteral("joinAsSpeaker"), amISpeaker}, {QStringLiteral("error"), error}});
        return;
    }
    // The delay grows linearly: retryAttempt 0 gives next 1 and waits one kJoinRetryDelayMs,
    // retryAttempt 1 gives next 2 and waits twice that.
    const int next = retryAttempt + 1;
    const int delay = kJoinRetryDelayMs * next;
    micWarn(QStringLiteral("mediasoup-join-retry-scheduled"),
        {{QStringLiteral("nextAttempt"), next}, {QStringLiteral("maxRetries"), kMaxJoinRetries},
            {QStringLiteral("delayMs"), delay}, {QStringLiteral("joinAsSpeaker"), amISpeaker},
            {QStringLiteral("error"), error}});
    after(delay, [this, generation, next, amISpeaker] {
        // The generation still matches if nothing else happened during the wait. A join started by
        // the user or a rejoin has raised it, and this retry then steps aside with a log entry.
        if (!m_closed && m_joinGeneration == generation) {
            join(amISpeaker, next);
            return;
        }
        micWarn(QStringLiteral("mediasoup-join-retry-cancelled"),
            {{QStringLiteral("nextAttempt"), next}, {QStringLiteral("closed"), m_closed},
                {QStringLiteral("joinGeneration"), m_joinGeneration}, {QStringLiteral("scheduledGeneration"), generation}});
    });
}

// Ends the session but leaves m_closed false. With forReconnect the caller is a running join, so
// its generation, its in-progress mark and any queued speaker request are kept; otherwise they are
// dropped to stop the attempt.
void RoomMediaClient::close(bool forReconnect)
{
    m_rejoinPending = false;
    m_rejoin.cancel(false);
    if (!forReconnect) {
        ++m_joinGeneration;
        m_joinInProgress = false;
        m_pendingSpeakerJoin = false;
    }
    stopMicPresence();
    if (m_closed)
        return;
    consoleDebug(QStringLiteral("close called"));
    micEvent(QStringLiteral("repository-close-start"));
    // A rejoin started for the camera waits for the join that this close begins.
    if (!forReconnect)
        completePendingCameraReconnect();
    clearLocalMicMedia();
    closeSession();
    // Disconnecting does not stop a device handler that is already running, so the counter is
    // raised too; the handler compares it again before turning the microphone back on.
    ++m_deviceSubscriptionGeneration;
    QObject::disconnect(m_deviceSubscription);
    micEvent(QStringLiteral("repository-close-finished"));
}

void RoomMediaClient::closeSession()
{
    // The transports are moved out of the members first, so anything triggered by the closes below
    // already finds none and reports the session as not ready.
    std::unique_ptr<MediaTransportPort> send = std::move(m_sendTransport);
    std::unique_ptr<MediaTransportPort> recv = std::move(m_recvTransport);
    if (m_signalling) {
        m_signalling->close();
        m_signalling.reset();
    }
    m_signallingOpen = false;
    if (send)
        send->close();
    if (recv)
        recv->close();
    m_resumedConsumers.clear();
    m_pausedConsumers.clear();
    m_producerPausedConsumers.clear();
    m_device.reset();
    m_canProduce = false;
}

// Final shutdown, also reached from the destructor. A repeated call stops at m_closed, and the
// returned future is already finished.
QFuture<void> RoomMediaClient::dispose()
{
    m_rejoin.cancel(true);
    stopMicPresence();
    if (m_closed)
        return QtFuture::makeReadyFuture();
    // Set before anything is torn down, together with the new generation, so callbacks fired by
    // the steps below see a closed client and do not rejoin.
    m_closed = true;
    ++m_joinGeneration;
    m_joinInProgress = false;
    m_pendingSpeakerJoin = false;
    micEvent(QStringLiteral("repository-dispose-start"));
    consoleDebug(QStringLiteral("[DISPOSE] Starting WebRTC resource disposal..."));
    completePendingCameraReconnect();
    if (m_sendTransport) {
        consoleDebug(QStringLiteral("[DISPOSE] Closing send transport..."));
        m_sendTransport->close();
        m_sendTransport.reset();
    }
    if (m_recvTransport) {
        consoleDebug(QStringLiteral("[DISPOSE] Closing receive transport..."));
        m_recvTransport->close();
        m_recvTransport.reset();
    }
    m_resumedConsumers.clear();
    m_pausedConsumers.clear();
    m_producerPausedConsumers.clear();
    // Marks microphone work still under way as outdated before its stream is taken away.
    ++m_micStateGeneration;
    if (m_localAudioStream) {
        consoleDebug(QStringLiteral("[DISPOSE] Disposing audio stream..."));
        disposeStream(std::exchange(m_localAudioStream, nullptr), QStringLiteral("repository-dispose"));
    }
    // Whoever waits for the microphone producer gets an empty result; dropping the promise
    // unanswered would leave them without one.
    if (m_pendingMicProduce) {
        m_pendingMicProduce->addResult(std::nullopt);
        m_pendingMicProduce->finish();
        m_pendingMicProduce.reset();
    }
    ++m_deviceSubscriptionGeneration;
    QObject::disconnect(m_deviceSubscription);
    releaseCameraHardware();
    if (m_producers) {
        m_producers->add(ProducerRemove{QStringLiteral("mic")});
        m_producers->add(ProducerRemove{QStringLiteral("camera")});
    }
    if (m_peers)
        m_peers->add(PeerRemove{m_peerId});
    if (m_deps.volumeRemove)
        m_deps.volumeRemove(m_peerId);
    if (m_signalling) {
        consoleDebug(QStringLiteral("[DISPOSE] Closing WebSocket..."));
        // Silenced at once; the socket itself goes a moment later so a last frame can leave.
        m_signalling->onOpen = nullptr;
        m_signalling->onFail = nullptr;
        m_signalling->onDisconnected = nullptr;
        m_signalling->onRequest = nullptr;
        m_signalling->onNotification = nullptr;
        // Shared ownership lets the timer's lambda keep the socket alive on its own. The timer has
        // no context object, so it still fires when this client is destroyed within the 100 ms,
        // which after() would prevent.
        std::shared_ptr<MediaSignalling> socket(std::move(m_signalling));
        QTimer::singleShot(100, [socket] { socket->close(); });
    }
    m_signallingOpen = false;
    m_device.reset();
    micEvent(QStringLiteral("repository-dispose-finished"));
    consoleDebug(QStringLiteral("[DISPOSE] WebRTC resource disposal completed"));
    return QtFuture::makeReadyFuture();
}

// Can be called repeatedly: each call replaces the previous subscription, so at most one is
// active. The remembered input device survives a resubscription, which lets a change made in
// between be noticed at the next state change.
void RoomMediaClient::subscribeMediaDevices()
{
    const int generation = ++m_deviceSubscriptionGeneration;
    QObject::disconnect(m_deviceSubscription);
    if (!m_devices || m_closed)
        return;
    // The first state counts as the current selection, so only later changes act.
    if (!m_previousAudioInputDeviceId && m_devices->state().selectedAudioInput)
        m_previousAudioInputDeviceId = m_devices->state().selectedAudioInput->deviceId;
    m_deviceSubscription = connect(m_devices, &MediaDevicesBloc::stateChanged, this, [this, generation] {
        if (m_closed || generation != m_deviceSubscriptionGeneration || !m_devices)
            return;
        const MediaDevicesState& state = m_devices->state();
        // A deselected input is ignored. For a change from "a" to "b", "b" is stored before the
        // microphone is restarted, so another state change during the restart compares equal and
        // does not restart it again.
        if (state.selectedAudioInput && std::optional<QString>(state.selectedAudioInput->deviceId) != m_previousAudioInputDeviceId) {
            // Asked before disableMic(), so the answer describes the microphone as it was before
            // being turned off.
            const bool restore = shouldPublishMic();
            micEvent(QStringLiteral("selected-audio-input-changed"),
                {{QStringLiteral("shouldRestoreMic"), restore}, {QStringLiteral("hadActiveMicProducer"), hasActiveMicProducer()}});
            m_previousAudioInputDeviceId = state.selectedAudioInput->deviceId;
            disableMic();
            // Turning the microphone off may have led to a close or a new subscription, so both
            // are checked again.
            if (restore && !m_closed && generation == m_deviceSubscriptionGeneration)
                ensureSpeakerMediaState(true, !m_speakers.isEmpty());
        }
        const std::optional<QString> output
            = state.selectedAudioOutput ? std::optional<QString>(state.selectedAudioOutput->deviceId) : std::nullopt;
        // While the speaker is muted a new output is not acted on, since enabling it would undo
        // the mute.
        const bool muted = m_deps.speakerMuted && m_deps.speakerMuted();
        if (output != m_previousAudioOutputDeviceId && !muted) {
            micEvent(QStringLiteral("selected-audio-output-changed"));
            if (output)
                enableSpeaker(false);
            else
                disableSpeaker();
        }
    });
}

// Diagnostics ---------------------------------------------------------------------------------

bool RoomMediaClient::micDiagnosticsOpen() const
{
    // The end time is exclusive, and an unset one means that no window was ever opened.
    return m_diagnosticsUntil && m_clock->nowMs() < *m_diagnosticsUntil;
}

// Opens or extends the window in which microphone logging is active, and never shortens it. At
// time 10000 with a duration of 5000 the end is 15000, but a window already running to 20000 keeps
// that end.
void RoomMediaClient::activateMicDiagnostics(const QString& reason, int durationMs)
{
    const qint64 end = m_clock->nowMs() + durationMs;
    // Worked out before the window changes. Renewing an open window for the same reason is not
    // logged again, which keeps repeated calls quiet.
    const bool record = !micDiagnosticsOpen() || reason != m_diagnosticsReason;
    if (!m_diagnosticsUntil || end > *m_diagnosticsUntil)
        m_diagnosticsUntil = end;
    m_diagnosticsReason = reason;
    if (record) {
        QVariantMap data = micData();
        data.insert(QStringLiteral("reason"), reason);
        data.insert(QStringLiteral("activeUntil"),
            QDateTime::fromMSecsSinceEpoch(*m_diagnosticsUntil, Qt::UTC).toString(Qt::ISODateWithMs));
        ServerLog::event(QStringLiteral("[mic] diagnostics-window-open"), QStringLiteral("mic"), data);
    }
}

QVariantMap RoomMediaClient::micData() const
{
    // A missing transport gives invalid QVariants, so the log can tell "no transport" from
    // "transport open", where closed is false.
    auto transportState = [](const std::unique_ptr<MediaTransportPort>& t, QVariantMap& m, const QString& prefix) {
        m.insert(prefix + QStringLiteral("Id"), t ? QVariant(t->id()) : QVariant());
        m.insert(prefix + QStringLiteral("Closed"), t ? QVariant(t->closed()) : QVariant());
        m.insert(prefix + QStringLiteral("State"), t ? QVariant(t->connectionState()) : QVariant());
    };
    // "webSocketReady" tells that a signalling object exists, which is already so while the socket
    // is connecting; m_signallingOpen is the stricter test.
    QVariantMap m{{QStringLiteral("roomId"), m_roomId}, {QStringLiteral("peerId"), m_peerId},
        {QStringLiteral("originalPeerId"), m_originalPeerId}, {QStringLiteral("displayName"), m_displayName},
        {QStringLiteral("closed"), m_closed}, {QStringLiteral("webSocketReady"), bool(m_signalling)},
        {QStringLiteral("deviceLoaded"), m_device ? QVariant(m_device->loaded()) : QVariant()}};
    transportState(m_sendTransport, m, QStringLiteral("sendTransport"));
    transportState(m_recvTransport, m, QStringLiteral("recvTransport"));
    const std::optional<LocalProducer> mic = micProducer();
    m.insert(QStringLiteral("speakersCount"), int(m_speakers.size()));
    m.insert(QStringLiteral("myId"), ownUserId());
    m.insert(QStringLiteral("amInSpeakers"), m_speakers.contains(ownUserId()));
    m.insert(QStringLiteral("hasMicProducer"), bool(mic));
    m.insert(QStringLiteral("micProducerId"), mic ? QVariant(mic->id) : QVariant());
    m.insert(QStringLiteral("micProducerPaused"), mic ? QVariant(mic->paused) : QVariant());
    m.insert(QStringLiteral("remotePlaybackSuspended"), m_remotePlaybackSuspended);
    m.insert(QStringLiteral("remotePlaybackVolume"), m_remotePlaybackVolume);
    m.insert(QStringLiteral("effectiveRemotePlaybackVolume"), effectiveRemotePlaybackVolume());
    return m;
}

// The device is asked about video only once it is loaded; until then the value is left invalid,
// which is different from a plain false.
QVariantMap RoomMediaClient::cameraData() const
{
    QVariantMap m{{QStringLiteral("roomId"), m_roomId}, {QStringLiteral("peerId"), m_peerId},
        {QStringLiteral("displayName"), m_displayName}, {QStringLiteral("closed"), m_closed},
        {QStringLiteral("webSocketReady"), bool(m_signalling)},
        {QStringLiteral("canProduceVideo"),
            m_device && m_device->loaded() ? QVariant(m_device->canProduce(QStringLiteral("video"))) : QVariant()},
        {QStringLiteral("sendTransportId"), m_sendTransport ? QVariant(m_sendTransport->id()) : QVariant()},
        {QStringLiteral("lastSelectedCameraDeviceId"),
            m_lastSelectedCameraDeviceId ? QVariant(*m_lastSelectedCameraDeviceId) : QVariant()},
        {QStringLiteral("isCameraBroadcasting"), m_isCameraBroadcasting},
        {QStringLiteral("cameraProducerId"), m_cameraProducer ? QVariant(m_cameraProducer->id) : QVariant()},
        {QStringLiteral("hasCameraStream"), bool(m_cameraStream)},
        {QStringLiteral("hasLocalRenderer"), bool(m_localRenderer)}};
    return m;
}

namespace {
// Entries in data replace those of the same name in base, so a log call can override a snapshot
// value with its own. The base is taken by value, and the caller's map stays unchanged.
QVariantMap merged(QVariantMap base, const QVariantMap& data)
{
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        base.insert(it.key(), it.value());
    return base;
}
} // namespace

// Common end of the three microphone log helpers. The window is checked first, so the snapshot is
// not built when nothing would be logged. Any level other than "event" or "warn" is logged as an
// error, and the error text is used just there.
void RoomMediaClient::writeMic(const QString& level, const QString& name, const QString& error, const QVariantMap& data) const
{
    if (!micDiagnosticsOpen())
        return;
    const QString message = QStringLiteral("[mic] ") + name;
    const QVariantMap all = merged(micData(), data);
    if (level == QLatin1String("event"))
        ServerLog::event(message, QStringLiteral("mic"), all);
    else if (level == QLatin1String("warn"))
        ServerLog::warn(message, QStringLiteral("mic"), all);
    else
        ServerLog::error(message, error, QStringLiteral("mic"), {}, all);
    // The tap receives the same merged data as the log, but without the separate error text.
    if (m_deps.diagnosticsTap)
        m_deps.diagnosticsTap(level, message, all);
}

void RoomMediaClient::micEvent(const QString& name, const QVariantMap& data) const
{
    writeMic(QStringLiteral("event"), name, {}, data);
}

void RoomMediaClient::micWarn(const QString& name, const QVariantMap& data) const
{
    writeMic(QStringLiteral("warn"), name, {}, data);
}

void RoomMediaClient::micError(const QString& name, const QString& error, const QVariantMap& data) const
{
    writeMic(QStringLiteral("error"), name, error, data);
}

// Unlike the microphone helpers, the camera ones do not look at the diagnostics window and log on
// every call.
void RoomMediaClient::cameraEvent(const QString& name, const QVariantMap& data) const
{
    ServerLog::desktopEvent(QStringLiteral("desktop-camera-") + name, merged(cameraData(), data),
        QStringLiteral("desktop-camera"));
}

void RoomMediaClient::cameraWarn(const QString& name, const QVariantMap& data) const
{
    ServerLog::desktopWarn(QStringLiteral("desktop-camera-") + name, merged(cameraData(), data),
        QStringLiteral("desktop-camera"));
}
