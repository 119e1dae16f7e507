// The room media client's side of the signalling: transport events turned into requests, the
// server's requests and its notifications.

#include "features/room/room_media_client.h"

#include "core/functions/console.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

namespace {

// QJsonDocument takes only an object or an array at its top level, so other values go through
// QVariant. A string comes out without quotes, and null or a missing value as empty text.
QString jsonText(const QJsonValue& v)
{
    if (v.isObject())
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    if (v.isArray())
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    return v.toVariant().toString();
}

} // namespace

// Sends without expecting an answer. When the channel is closed the message is printed and
// dropped, not queued, and the caller is not told; without a signalling object nothing happens at
// all.
void RoomMediaClient::notify(const QString& method, const QJsonObject& data)
{
    if (m_signalling && !m_signalling->notify(method, data))
        consolePrint(QStringLiteral("notification not sent (channel closed): ") + method);
}

// Gives a transport the handlers through which it asks for signalling, and follows its connection
// state. Both directions need the connect handler; only the sending one gets the two produce
// handlers, which stay empty for receiving.
void RoomMediaClient::wireTransport(MediaTransportPort* transport, bool send)
{
    const QString prefix = send ? QStringLiteral("send-transport-") : QStringLiteral("recv-transport-");
    // Copied into the handlers by value, since they run later, whenever the transport needs them.
    const QString transportId = transport->id();
    QPointer<MediaTransportPort> guard(transport);
    // The transport waits for one of the two functions it passes in, so each branch ends in either
    // callback or errback. A branch that called neither would leave the connection attempt
    // hanging.
    auto connectHandler = [this, prefix, transportId](const QJsonObject& dtlsParameters, std::function<void()> callback,
                              mediasoup::Transport::Errback errback) {
        micEvent(prefix + QStringLiteral("connect-start"), {{QStringLiteral("transportId"), transportId}});
        if (!m_signalling) {
            errback(QStringLiteral("WebSocket is not open"));
            return;
        }
        m_signalling
            ->request(QStringLiteral("connectWebRtcTransport"),
                {{QStringLiteral("transportId"), transportId}, {QStringLiteral("dtlsParameters"), dtlsParameters}})
            .then(this,
                [this, prefix, transportId, callback](const QJsonValue&) {
                    micEvent(prefix + QStringLiteral("connect-success"), {{QStringLiteral("transportId"), transportId}});
                    callback();
                })
            .onFailed(this, [this, prefix, transportId, errback](const std::exception& e) {
                micError(prefix + QStringLiteral("connect-failed"), QString::fromUtf8(e.what()), {{QStringLiteral("transportId"), transportId}});
                errback(QString::fromUtf8(e.what()));
            });
    };
    mediasoup::Transport::ProduceHandler produceHandler;
    mediasoup::Transport::ProduceDataHandler produceDataHandler;
    if (send) {
        // Turns the transport's wish for a producer into a produce request and hands the id from
        // the answer back to it. The answer counts as success only if it carries an id.
        produceHandler = [this, transportId](const QString& kind, const QJsonObject& rtpParameters,
                             const QJsonObject& appData, std::function<void(const QString&)> callback,
                             mediasoup::Transport::Errback errback) {
            micEvent(QStringLiteral("producer-request"),
                {{QStringLiteral("kind"), kind}, {QStringLiteral("source"), appData.value(QLatin1String("source")).toString()},
                    {QStringLiteral("transportId"), transportId}});
            if (!m_signalling) {
                errback(QStringLiteral("WebSocket is not open"));
                return;
            }
            QJsonObject data{{QStringLiteral("transportId"), transportId}, {QStringLiteral("kind"), kind},
                {QStringLiteral("rtpParameters"), rtpParameters}};
            // The field is left out altogether when there is nothing to send, rather than sent as
            // an empty object.
            if (!appData.isEmpty())
                data.insert(QStringLiteral("appData"), appData);
            m_signalling->request(QStringLiteral("produce"), data)
                .then(this,
                    [this, kind, callback, errback](const QJsonValue& answer) {
                        const QJsonObject o = answer.toObject();
                        QString id = o.value(QLatin1String("producerId")).toString();
                        // Two spellings of the field are accepted, and producerId wins. An answer
                        // of {"id": "p1"} gives p1, while {"producerId": "p2", "id": "p1"} gives
                        // p2.
                        if (id.isEmpty())
                            id = o.value(QLatin1String("id")).toString();
                        // The transport cannot set up a producer without the server's id, so an
                        // answer lacking both fields is passed on as an error although the request
                        // itself succeeded.
                        if (id.isEmpty()) {
                            micWarn(QStringLiteral("producer-response-missing-id"), {{QStringLiteral("response"), jsonText(answer)}});
                            errback(QStringLiteral("Producer response missing ID"));
                            return;
                        }
                        micEvent(QStringLiteral("producer-created"), {{QStringLiteral("producerId"), id}, {QStringLiteral("kind"), kind}});
                        callback(id);
                    })
                .onFailed(this, [this, errback](const std::exception& e) {
                    micError(QStringLiteral("producer-request-failed"), QString::fromUtf8(e.what()));
                    errback(QString::fromUtf8(e.what()));
                });
        };
        // The same exchange for a data producer, which describes an SCTP stream instead of RTP
        // parameters.
        produceDataHandler = [this, transportId](const QJsonObject& sctpStreamParameters, const QString& label,
                                 const QString& protocol, const QJsonObject& appData,
                                 std::function<void(const QString&)> callback, mediasoup::Transport::Errback errback) {
            if (!m_signalling) {
                errback(QStringLiteral("WebSocket is not open"));
                return;
            }
            m_signalling
                ->request(QStringLiteral("produceData"),
                    {{QStringLiteral("transportId"), transportId}, {QStringLiteral("sctpStreamParameters"), sctpStreamParameters},
                        {QStringLiteral("label"), label}, {QStringLiteral("protocol"), protocol},
                        {QStringLiteral("appData"), appData}})
                .then(this, [callback](const QJsonValue& answer) { callback(answer.toObject().value(QLatin1String("id")).toString()); })
                .onFailed(this, [errback](const std::exception& e) { errback(QString::fromUtf8(e.what())); });
        };
    }
    transport->setHandlers(connectHandler, produceHandler, produceDataHandler);
    connect(transport, &MediaTransportPort::connectionStateChanged, this,
        [this, prefix, transportId, send, guard](const QString& state) {
            // Reports a change of state at once instead of waiting for the next tick of the
            // presence loop. It neither starts nor stops that loop, so a transport that drops and
            // comes back is reported inactive and then active again.
            if (send && m_presenceRunning && m_presenceProducer) {
                const bool active = state == QLatin1String("connected") && shouldPublishMic()
                    && !(m_presenceProducer->producer && m_presenceProducer->producer->closed());
                reportMicPresence(active);
            }
            micEvent(prefix + QStringLiteral("connection-state"),
                {{QStringLiteral("transportId"), transportId}, {QStringLiteral("state"), state}});
        });
}

// Every request needs an answer, so each branch accepts, rejects, or passes accept and reject on
// to a continuation that does.
void RoomMediaClient::onServerRequest(
    const QJsonObject& request, const protoo::WebSocket::Accept& accept, const protoo::WebSocket::Reject& reject)
{
    const QString method = request.value(QLatin1String("method")).toString();
    const QJsonObject data = request.value(QLatin1String("data")).toObject();
    if (method == QLatin1String("newConsumer")) {
        micEvent(QStringLiteral("new-consumer-request-received"),
            {{QStringLiteral("consumeEnabled"), true}, {QStringLiteral("recvTransportReady"), bool(m_recvTransport)}});
        if (!m_recvTransport) {
            micWarn(QStringLiteral("new-consumer-rejected-recv-transport-null"));
            reject(500, QStringLiteral("Receive transport not ready"));
            return;
        }
        const QJsonValue appData = data.value(QLatin1String("appData"));
        // A missing field fails this test as well, since an undefined value is not an object. An
        // empty object passes.
        if (!appData.isObject()) {
            const QString error = QStringLiteral("appData is not an object");
            micError(QStringLiteral("new-consumer-create-failed"), error);
            consolePrint(QStringLiteral("Error creating consumer: ") + error);
            reject(500, error);
            return;
        }
        mediasoup::ConsumerOptions options;
        options.id = data.value(QLatin1String("consumerId")).toString();
        options.producerId = data.value(QLatin1String("producerId")).toString();
        options.peerId = data.value(QLatin1String("peerId")).toString();
        options.kind = data.value(QLatin1String("kind")).toString();
        options.rtpParameters = data.value(QLatin1String("rtpParameters")).toObject();
        options.appData = appData.toObject();
        micEvent(QStringLiteral("new-consumer-consume-start"),
            {{QStringLiteral("consumerId"), options.id}, {QStringLiteral("producerId"), options.producerId},
                {QStringLiteral("remotePeerId"), options.peerId}, {QStringLiteral("kind"), options.kind}});
        // Noted before the asynchronous consume, so that the continuation can tell whether the
        // connection it was asked for is still the current one.
        const int generation = m_joinGeneration;
        const QString peerId = options.peerId;
        // A missing field reads as false, so the consumer is then taken as not paused.
        const bool producerPaused = data.value(QLatin1String("producerPaused")).toBool();
        m_recvTransport->consume(options).then(this,
            [this, generation, peerId, producerPaused, accept, reject](const webrtc::Result<PeerConsumer>& result) {
                if (!result.ok()) {
                    micError(QStringLiteral("new-consumer-create-failed"), result.error);
                    consolePrint(QStringLiteral("Error creating consumer: ") + result.error);
                    reject(500, result.error);
                    return;
                }
                // The consumer was made for a connection that has since been replaced. It is
                // closed here because nothing else has taken hold of it yet, and the server is
                // told that it will not be used.
                if (!isCurrent(generation)) {
                    result.value->close();
                    reject(500, QStringLiteral("Stale connection"));
                    return;
                }
                // Recorded before consumerCallback() runs, so the producer's pause is already
                // known when the consumer is taken over.
                if (producerPaused)
                    m_producerPausedConsumers.insert(result.value->id);
                // The request is still unanswered at this point; accept goes along so that
                // consumerCallback() can answer it.
                consumerCallback(*result.value, peerId, accept);
            });
        return;
    }
    if (method == QLatin1String("newDataConsumer")) {
        if (!m_recvTransport) {
            reject(500, QStringLiteral("Receive transport not ready"));
            return;
        }
        const QJsonObject sctp = data.value(QLatin1String("sctpStreamParameters")).toObject();
        mediasoup::DataConsumerOptions options;
        options.id = data.value(QLatin1String("dataConsumerId")).toString();
        options.dataProducerId = data.value(QLatin1String("dataProducerId")).toString();
        options.sctpStreamParameters = sctp;
        // Ordered delivery is the default when the server does not say. Only the copy in options
        // is changed; sctp keeps what was received, and the check of streamId below reads that.
        if (!sctp.contains(QLatin1String("ordered")))
            options.sctpStreamParameters.insert(QStringLiteral("ordered"), true);
        options.label = data.value(QLatin1String("label")).toString();
        options.protocol = data.value(QLatin1String("protocol")).toString();
        options.appData = data.value(QLatin1String("appData")).toObject();
        // Qt reports a JSON number as a double, whole numbers included, so 0 and 3 pass while a
        // missing value or the string "3" is rejected.
        if (!sctp.value(QLatin1String("streamId")).isDouble()) {
            const QString error = QStringLiteral("streamId is missing");
            consolePrint(QStringLiteral("Error handling newDataConsumer: ") + error);
            reject(500, QStringLiteral("Failed to handle newDataConsumer: ") + error);
            return;
        }
        // The request is accepted right after this call, without waiting for its result, so a
        // later failure shows only on the console.
        m_recvTransport->consumeData(options).then(this, [](const webrtc::Status& status) {
            if (!status.ok())
                consolePrint(QStringLiteral("Failed to create data consumer: ") + status.error);
        });
        accept(QJsonObject{});
        return;
    }
    // An unknown request is answered at once rather than left for the server to time out.
    consolePrint(QStringLiteral("unknown server request: ") + method);
    reject(500, QStringLiteral("Unknown method: ") + method);
}

// Hands each notification to the branch for its method. Unlike a request it needs no answer, so an
// unknown method is merely logged.
void RoomMediaClient::onNotification(const QJsonObject& notification)
{
    const QString method = notification.value(QLatin1String("method")).toString();
    const QJsonValue dataValue = notification.value(QLatin1String("data"));
    const QJsonObject data = dataValue.toObject();
    consoleDebug(QStringLiteral("method: ") + method + QStringLiteral(", data: ") + jsonText(dataValue));
    // These four are kept out of the microphone diagnostics; the debug line above still prints
    // them.
    static const QStringList quiet{QStringLiteral("activeSpeaker"), QStringLiteral("speakingPeers"),
        QStringLiteral("producerScore"), QStringLiteral("volume_change")};
    if (!quiet.contains(method))
        micEvent(QStringLiteral("protoo-notification-received"),
            {{QStringLiteral("method"), method}, {QStringLiteral("data"), jsonText(dataValue)}});

    // Empty for methods that carry no such field. Only the three consumer branches below use it.
    const QString consumerId = data.value(QLatin1String("consumerId")).toString();
    if (method == QLatin1String("producerScore")) {
        consoleDebug(QStringLiteral("producerScore: ") + jsonText(dataValue));
    } else if (method == QLatin1String("consumerClosed")) {
        // The id leaves all three sets, so that no pause or resume mark outlives the consumer.
        m_resumedConsumers.remove(consumerId);
        m_pausedConsumers.remove(consumerId);
        m_producerPausedConsumers.remove(consumerId);
        micWarn(QStringLiteral("consumer-closed-notification"), {{QStringLiteral("consumerId"), consumerId}});
        consoleDebug(QStringLiteral("current consumer closed: ") + consumerId);
        if (m_peers)
            m_peers->add(PeerRemoveConsumer{consumerId});
    } else if (method == QLatin1String("consumerPaused")) {
        // The producer's pause, kept apart from the client's own: neither undoes the other.
        m_producerPausedConsumers.insert(consumerId);
        micWarn(QStringLiteral("consumer-paused-notification"), {{QStringLiteral("consumerId"), consumerId}});
        if (m_peers)
            m_peers->add(PeerPausedConsumer{consumerId});
    } else if (method == QLatin1String("consumerResumed")) {
        // Lifts only the producer's pause. A consumer that the client paused itself stays in
        // m_pausedConsumers.
        m_producerPausedConsumers.remove(consumerId);
        micEvent(QStringLiteral("consumer-resumed-notification"), {{QStringLiteral("consumerId"), consumerId}});
        if (m_peers)
            m_peers->add(PeerResumedConsumer{consumerId});
    } else if (method == QLatin1String("activeSpeaker")) {
        onActiveSpeaker(data);
    } else if (method == QLatin1String("speakingPeers")) {
        onSpeakingPeers(data);
    } else if (method == QLatin1String("newPeer")) {
        // A copy, so the id added below does not alter the received data. An empty or missing peer
        // is ignored, as there is nobody to add.
        QJsonObject peer = data.value(QLatin1String("peer")).toObject();
        if (peer.isEmpty())
            return;
        micEvent(QStringLiteral("new-peer-notification"),
            {{QStringLiteral("peerId"), peer.value(QLatin1String("peerId")).toString()},
                {QStringLiteral("displayName"), peer.value(QLatin1String("displayName")).toString()}});
        consoleDebug(QStringLiteral("new peer added ") + jsonText(peer));
        // The peer is stored with its id under a second name as well: {"peerId": "42"} becomes
        // {"peerId": "42", "id": "42"}.
        peer.insert(QStringLiteral("id"), peer.value(QLatin1String("peerId")));
        if (m_peers)
            m_peers->add(PeerAdd{peer});
    } else if (method == QLatin1String("volume_change")) {
        consoleDebug(QStringLiteral("data: ") + jsonText(notification));
    } else if (method == QLatin1String("peerClosed")) {
        const QString peerId = data.value(QLatin1String("peerId")).toString();
        micWarn(QStringLiteral("peer-closed-notification"), {{QStringLiteral("closedPeerId"), peerId}});
        if (m_peers)
            m_peers->add(PeerRemove{peerId});
    } else {
        consoleDebug(QStringLiteral("notification with event: ") + method + QStringLiteral(", data: ") + jsonText(dataValue));
    }
}
