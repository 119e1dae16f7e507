#include "transport.h"

#include "consumer.h"
#include "data_consumer.h"
#include "data_producer.h"
#include "ortc.h"
#include "producer.h"
#include "sdp_utils.h"

#include "data_channel.h"
#include "media_stream.h"
#include "media_stream_track.h"
#include "peer_connection.h"
#include "rtp_transceiver.h"

#include <QtCore/QPromise>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTimer>
#include <QtCore/QUuid>

namespace mediasoup {

namespace {

constexpr int kSctpStreams = 1024;

// A promise shared by the steps of one operation.
template <typename T> class Pending {
public:
    Pending()
        : m_promise(std::make_shared<QPromise<T>>())
    {
        m_promise->start();
    }
    QFuture<T> future() const { return m_promise->future(); }
    void finish(T value) const
    {
        if (m_promise->future().isFinished())
            return;
        m_promise->addResult(std::move(value));
        m_promise->finish();
    }

private:
    std::shared_ptr<QPromise<T>> m_promise;
};

template <typename T> using PendingResult = Pending<webrtc::Result<T>>;

// Calls a function at most once, whatever the application does with its callbacks.
class Once {
public:
    Once()
        : m_used(std::make_shared<bool>(false))
    {
    }
    bool take() const
    {
        if (*m_used)
            return false;
        *m_used = true;
        return true;
    }

private:
    std::shared_ptr<bool> m_used;
};

QList<webrtc::RtpCodecPreference> toPreferences(const QJsonArray& codecs)
{
    QList<webrtc::RtpCodecPreference> out;
    for (const QJsonValue& v : codecs) {
        const QJsonObject c = v.toObject();
        if (ortc::isRtxCodec(c))
            continue;
        webrtc::RtpCodecPreference p;
        p.mimeType = c.value(QStringLiteral("mimeType")).toString();
        p.payloadType = c.value(QStringLiteral("payloadType")).toInt();
        p.clockRate = c.value(QStringLiteral("clockRate")).toInt();
        p.channels = c.value(QStringLiteral("channels")).toInt(0);
        const QJsonObject parameters = c.value(QStringLiteral("parameters")).toObject();
        for (auto it = parameters.begin(); it != parameters.end(); ++it)
            p.parameters.insert(it.key(),
                it.value().isDouble() ? QString::number(it.value().toDouble(), 'g', 15) : it.value().toString());
        for (const QJsonValue& fb : c.value(QStringLiteral("rtcpFeedback")).toArray()) {
            const QJsonObject f = fb.toObject();
            const QString parameter = f.value(QStringLiteral("parameter")).toString();
            p.rtcpFeedback << (parameter.isEmpty() ? f.value(QStringLiteral("type")).toString()
                                                   : f.value(QStringLiteral("type")).toString() + u' ' + parameter);
        }
        for (const QJsonValue& rv : codecs) {
            const QJsonObject rtx = rv.toObject();
            if (ortc::isRtxCodec(rtx)
                && rtx.value(QStringLiteral("parameters")).toObject().value(QStringLiteral("apt")).toInt()
                    == p.payloadType)
                p.rtxPayloadType = rtx.value(QStringLiteral("payloadType")).toInt();
        }
        out << p;
    }
    return out;
}

QList<webrtc::RtpHeaderExtension> toExtensions(const QJsonArray& headerExtensions)
{
    QList<webrtc::RtpHeaderExtension> out;
    for (const QJsonValue& v : headerExtensions) {
        const QJsonObject e = v.toObject();
        out << webrtc::RtpHeaderExtension{
            e.value(QStringLiteral("id")).toInt(), e.value(QStringLiteral("uri")).toString()};
    }
    return out;
}

// The first codec of these parameters that the preferred one matches, and the remote copy of it.
void reduceTo(QJsonObject& parameters, const std::optional<QJsonObject>& preferred)
{
    parameters.insert(
        QStringLiteral("codecs"), ortc::reduceCodecs(parameters.value(QStringLiteral("codecs")).toArray(), preferred));
}

// Keeps the extensions our offer really carries, with the ids it gave them.
QJsonArray extensionsAsOffered(const QJsonArray& wanted, const SdpMedia& offerMedia)
{
    const QHash<QString, int> offered = sdputils::extmapIdsOf(offerMedia);
    QJsonArray out;
    for (const QJsonValue& v : wanted) {
        QJsonObject e = v.toObject();
        const QString uri = e.value(QStringLiteral("uri")).toString();
        if (!offered.contains(uri))
            continue;
        e.insert(QStringLiteral("id"), offered.value(uri));
        out.append(e);
    }
    return out;
}

// The answer's SDP with a=setup set to active everywhere (our side takes the DTLS client role).
QString withActiveSetup(const QString& sdp)
{
    SdpSession session = SdpSession::parse(sdp);
    for (SdpMedia& m : session.media)
        if (m.hasAttribute(u"setup"))
            m.setAttribute(QStringLiteral("setup"), QStringLiteral("active"));
    return session.toString();
}

} // namespace

Transport::Transport(
    Direction direction, const TransportOptions& options, const QJsonObject& extendedRtpCapabilities, QObject* parent)
    : QObject(parent)
    , m_direction(direction)
    , m_id(options.id)
    , m_appData(options.appData)
    , m_extended(extendedRtpCapabilities)
    , m_serverDtlsParameters(options.dtlsParameters)
    , m_sctpParameters(options.sctpParameters)
    , m_remoteSdp(options.iceParameters, options.iceCandidates, options.dtlsParameters, options.sctpParameters)
    , m_sendStreamId(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_pc = new webrtc::PeerConnection(options.rtcConfiguration, this);
    if (!m_pc->isValid())
        m_setupError = m_pc->errorString().isEmpty() ? QStringLiteral("peer connection failed") : m_pc->errorString();
    connect(m_pc, &webrtc::PeerConnection::connectionStateChanged, this, &Transport::onConnectionState);
}

Transport::~Transport()
{
    close();
}

QString Transport::unusableFor(Direction direction) const
{
    if (m_direction != direction)
        return direction == Direction::Send ? QStringLiteral("not a sending transport")
                                            : QStringLiteral("not a receiving transport");
    if (m_closed)
        return QStringLiteral("closed");
    return m_setupError;
}

void Transport::onConnectionState(const QString& state)
{
    if (m_closed || state == m_connectionState)
        return;
    m_connectionState = state;
    emit connectionStateChanged(state);
}

void Transport::enqueue(Task task)
{
    m_queue.push_back(std::move(task));
    runNext();
}

void Transport::runNext()
{
    if (m_busy || m_queue.empty())
        return;
    m_busy = true;
    Task task = std::move(m_queue.front());
    m_queue.pop_front();
    QPointer<Transport> self(this);
    auto once = Once();
    task([self, once] {
        if (!self || !once.take())
            return;
        self->m_busy = false;
        // Later tasks start from the event loop, not from inside the finished one's callbacks.
        QMetaObject::invokeMethod(self, &Transport::runNext, Qt::QueuedConnection);
    });
}

void Transport::setupTransport(const QString& localDtlsRole, const SdpSession& localSdp, Step next)
{
    if (!m_connectHandler) {
        next(QStringLiteral("no \"connect\" listener"));
        return;
    }
    QJsonObject dtlsParameters = sdputils::extractDtlsParameters(localSdp);
    dtlsParameters.insert(QStringLiteral("role"), localDtlsRole);
    m_remoteSdp.updateDtlsRole(
        localDtlsRole == QStringLiteral("client") ? QStringLiteral("server") : QStringLiteral("client"));
    QPointer<Transport> self(this);
    const Once once;
    m_connectHandler(
        dtlsParameters,
        [self, once, next] {
            if (!self || !once.take())
                return;
            self->m_transportReady = true;
            next({});
        },
        [self, once, next](const QString& error) {
            if (!self || !once.take())
                return;
            next(error.isEmpty() ? QStringLiteral("connect failed") : error);
        });
}

void Transport::negotiateAsOfferer(Step next)
{
    m_pc->createOffer().then(this, [this, next](const webrtc::Result<webrtc::SessionDescription>& offer) {
        if (!offer.ok())
            return next(offer.error);
        m_pc->setLocalDescription(*offer.value).then(this, [this, next](const webrtc::Status& local) {
            if (!local.ok())
                return next(local.error);
            m_pc->setRemoteDescription({QStringLiteral("answer"), m_remoteSdp.sdp()})
                .then(this, [next](const webrtc::Status& remote) { next(remote.error); });
        });
    });
}

void Transport::negotiateAsAnswerer(Step next)
{
    m_pc->setRemoteDescription({QStringLiteral("offer"), m_remoteSdp.sdp()})
        .then(this, [this, next](const webrtc::Status& remote) {
            if (!remote.ok())
                return next(remote.error);
            m_pc->createAnswer().then(this, [this, next](const webrtc::Result<webrtc::SessionDescription>& answer) {
                if (!answer.ok())
                    return next(answer.error);
                webrtc::SessionDescription description = *answer.value;
                // We answer: our answer's a=setup decides; an undecided one becomes active.
                const SdpSession localSdp = SdpSession::parse(description.sdp);
                QString role = sdputils::extractDtlsParameters(localSdp).value(QStringLiteral("role")).toString();
                if (role == QStringLiteral("auto")) {
                    role = QStringLiteral("client");
                    description.sdp = withActiveSetup(description.sdp);
                }
                auto afterSetup = [this, next, description](const QString& setupError) {
                    if (!setupError.isEmpty())
                        return next(setupError);
                    m_pc->setLocalDescription(description).then(this, [next](const webrtc::Status& local) {
                        next(local.error);
                    });
                };
                // The first answer connects the transport, with the role it says.
                if (m_transportReady)
                    return afterSetup({});
                setupTransport(role, localSdp, afterSetup);
            });
        });
}

webrtc::RtpTransceiver* Transport::idleSender(const QString& kind) const
{
    for (const auto& t : m_idleSenders)
        if (t && t->kind() == kind && !t->stopped())
            return t;
    return nullptr;
}

QFuture<webrtc::Result<std::shared_ptr<Producer>>> Transport::produce(const ProducerOptions& options)
{
    using R = webrtc::Result<std::shared_ptr<Producer>>;
    PendingResult<std::shared_ptr<Producer>> pending;
    const auto future = pending.future();
    const QString kind = options.track ? options.track->kind() : QString();
    QString problem = unusableFor(Direction::Send);
    if (!problem.isEmpty())
        ;
    else if (!options.track)
        problem = QStringLiteral("missing track");
    else if (options.track->readyState() == QStringLiteral("ended"))
        problem = QStringLiteral("track ended");
    else if (!ortc::canSend(kind, m_extended))
        problem = QStringLiteral("cannot produce ") + kind;
    else if (!m_produceHandler)
        problem = QStringLiteral("no \"produce\" listener");
    if (!problem.isEmpty()) {
        pending.finish(R::failure(problem));
        return future;
    }

    enqueue([this, options, pending, kind](Done done) {
        if (m_closed) {
            pending.finish(R::failure(QStringLiteral("closed")));
            return done();
        }
        QJsonObject sending = ortc::getSendingRtpParameters(kind, m_extended);
        QJsonObject sendingRemote = ortc::getSendingRemoteRtpParameters(kind, m_extended);
        reduceTo(sending, options.codec);
        reduceTo(sendingRemote, options.codec);

        // A sender left by a closed producer is taken again: the engine cannot change a
        // negotiated direction, and m-sections must never be removed anyway.
        webrtc::RtpTransceiver* transceiver = idleSender(kind);
        if (transceiver) {
            m_idleSenders.removeAll(transceiver);
            transceiver->setTrack(options.track);
        } else {
            webrtc::TransceiverInit init;
            init.direction = QStringLiteral("sendonly");
            init.streamIds = {m_sendStreamId};
            transceiver = m_pc->addTransceiver(options.track, init);
        }
        if (!transceiver) {
            pending.finish(R::failure(QStringLiteral("could not add a transceiver")));
            return done();
        }
        transceiver->setCodecPreferences(toPreferences(sending.value(QStringLiteral("codecs")).toArray()));
        transceiver->setHeaderExtensions(
            toExtensions(sending.value(QStringLiteral("headerExtensions")).toArray()));
        QPointer<webrtc::RtpTransceiver> guarded(transceiver);

        // Leaves the transceiver idle for a later producer when this one cannot go on.
        auto abort = [this, pending, done, guarded](const QString& error) {
            if (guarded) {
                guarded->setTrack(nullptr);
                if (!m_idleSenders.contains(guarded))
                    m_idleSenders.append(guarded);
            }
            pending.finish(R::failure(error));
            done();
        };

        m_pc->createOffer().then(this, [=, this](const webrtc::Result<webrtc::SessionDescription>& offer) mutable {
            if (!offer.ok())
                return abort(offer.error);
            auto afterSetup = [=, this](const QString& setupError) mutable {
                if (!setupError.isEmpty())
                    return abort(setupError);
                m_pc->setLocalDescription(*offer.value).then(this, [=, this](const webrtc::Status& local) mutable {
                    if (!local.ok())
                        return abort(local.error);
                    if (!guarded)
                        return abort(QStringLiteral("transceiver gone"));
                    const QString localId = guarded->mid();
                    const SdpSession localSdp = SdpSession::parse(m_pc->localDescription().sdp);
                    const qsizetype index = localSdp.indexOfMid(localId);
                    if (localId.isEmpty() || index < 0)
                        return abort(QStringLiteral("no m-section for the new track"));
                    const SdpMedia offerMedia = localSdp.media.at(index);

                    sending.insert(QStringLiteral("mid"), localId);
                    QString cname = sdputils::getCname(offerMedia);
                    if (cname.isEmpty())
                        cname = m_sendStreamId;
                    sending.insert(QStringLiteral("rtcp"),
                        QJsonObject{{QStringLiteral("cname"), cname}, {QStringLiteral("reducedSize"), true}});
                    QJsonArray encodings = sdputils::getRtpEncodings(offerMedia);
                    if (encodings.isEmpty() && guarded->senderSsrc() != 0) {
                        QJsonObject e{{QStringLiteral("ssrc"), qint64(guarded->senderSsrc())}};
                        if (guarded->senderRtxSsrc() != 0)
                            e.insert(QStringLiteral("rtx"),
                                QJsonObject{{QStringLiteral("ssrc"), qint64(guarded->senderRtxSsrc())}});
                        encodings.append(e);
                    }
                    if (encodings.isEmpty())
                        return abort(QStringLiteral("the offer names no SSRC"));
                    // Extra encoding settings the caller gave (maxBitrate, ...) ride on ours.
                    QJsonObject first = encodings.at(0).toObject();
                    const QJsonObject extra = options.encodings.at(0).toObject();
                    for (auto it = extra.begin(); it != extra.end(); ++it)
                        if (it.key() != QStringLiteral("ssrc") && it.key() != QStringLiteral("rtx"))
                            first.insert(it.key(), it.value());
                    // A codec without RTX in common sends no RTX stream.
                    if (sending.value(QStringLiteral("codecs")).toArray().size() < 2)
                        first.remove(QStringLiteral("rtx"));
                    encodings[0] = first;
                    sending.insert(QStringLiteral("encodings"), encodings);
                    sending.insert(QStringLiteral("headerExtensions"),
                        extensionsAsOffered(sending.value(QStringLiteral("headerExtensions")).toArray(), offerMedia));

                    const CodecOptions* codecOptions = options.codecOptions ? &*options.codecOptions : nullptr;
                    m_remoteSdp.send(offerMedia, sending, sendingRemote, codecOptions);
                    m_pc->setRemoteDescription({QStringLiteral("answer"), m_remoteSdp.sdp()})
                        .then(this, [=, this](const webrtc::Status& remote) mutable {
                            if (!remote.ok())
                                return abort(remote.error);
                            m_transceivers.insert(localId, guarded);
                            QPointer<Transport> self(this);
                            const Once once;
                            m_produceHandler(
                                kind, sending, options.appData,
                                [=](const QString& producerId) {
                                    if (!self || !once.take())
                                        return;
                                    if (producerId.isEmpty() || self->m_closed) {
                                        self->retireSender(localId);
                                        pending.finish(R::failure(self->m_closed
                                                ? QStringLiteral("closed")
                                                : QStringLiteral("Producer response missing ID")));
                                        return done();
                                    }
                                    std::shared_ptr<Producer> producer(new Producer(self, producerId, localId,
                                        options.track, options.stream, guarded, sending, options.appData));
                                    self->m_producers.insert(localId, producer);
                                    pending.finish(R::success(producer));
                                    done();
                                },
                                [=](const QString& error) {
                                    if (!self || !once.take())
                                        return;
                                    self->retireSender(localId);
                                    pending.finish(
                                        R::failure(error.isEmpty() ? QStringLiteral("produce failed") : error));
                                    done();
                                });
                        });
                });
            };
            if (m_transportReady)
                return afterSetup({});
            // We offer: take the DTLS client role unless the router insists on it.
            const QString serverRole = m_serverDtlsParameters.value(QStringLiteral("role")).toString();
            const QString localRole
                = serverRole == QStringLiteral("client") ? QStringLiteral("server") : QStringLiteral("client");
            setupTransport(localRole, SdpSession::parse(offer.value->sdp), afterSetup);
        });
    });
    return future;
}

void Transport::retireSender(const QString& id)
{
    if (m_closed)
        return;
    // As with receivers: the caller's id may be a member of the producer this frees.
    const QString localId = id;
    const std::shared_ptr<Producer> retiring = m_producers.take(localId);
    webrtc::RtpTransceiver* transceiver = m_transceivers.value(localId);
    if (!transceiver)
        return;
    // Nothing is sent any more; the m-section stays negotiated for the next producer of its kind.
    transceiver->setTrack(nullptr);
    if (!m_idleSenders.contains(transceiver))
        m_idleSenders.append(transceiver);
}

QFuture<webrtc::Result<std::shared_ptr<Consumer>>> Transport::consume(const ConsumerOptions& options)
{
    using R = webrtc::Result<std::shared_ptr<Consumer>>;
    PendingResult<std::shared_ptr<Consumer>> pending;
    const auto future = pending.future();
    QString problem = unusableFor(Direction::Recv);
    if (!problem.isEmpty())
        ;
    else if (options.id.isEmpty() || options.producerId.isEmpty())
        problem = QStringLiteral("missing consumer or producer id");
    else if (options.kind != QStringLiteral("audio") && options.kind != QStringLiteral("video"))
        problem = QStringLiteral("invalid kind \"%1\"").arg(options.kind);
    else if (options.rtpParameters.value(QStringLiteral("encodings")).toArray().isEmpty())
        problem = QStringLiteral("RTP parameters without encodings");
    else if (!ortc::canReceive(options.rtpParameters, m_extended))
        problem = QStringLiteral("cannot consume this Producer");
    if (!problem.isEmpty()) {
        pending.finish(R::failure(problem));
        return future;
    }

    enqueue([this, options, pending](Done done) {
        if (m_closed) {
            pending.finish(R::failure(QStringLiteral("closed")));
            return done();
        }
        QString localId = options.rtpParameters.value(QStringLiteral("mid")).toString();
        if (localId.isEmpty() || m_remoteSdp.hasMid(localId))
            localId = QStringLiteral("r%1").arg(m_nextLocalId++);
        const QString cname
            = options.rtpParameters.value(QStringLiteral("rtcp")).toObject().value(QStringLiteral("cname")).toString();
        m_remoteSdp.receive(localId, options.kind, options.rtpParameters, cname, options.id);
        // A receiver made beforehand with the consumer's codecs takes the new m-section; one the
        // engine would make by itself from the offer knows none of them.
        webrtc::TransceiverInit receiverInit;
        receiverInit.direction = QStringLiteral("recvonly");
        if (webrtc::RtpTransceiver* receiver = m_pc->addTransceiver(options.kind, receiverInit)) {
            receiver->setCodecPreferences(
                toPreferences(options.rtpParameters.value(QStringLiteral("codecs")).toArray()));
            receiver->setHeaderExtensions(
                toExtensions(options.rtpParameters.value(QStringLiteral("headerExtensions")).toArray()));
        }

        auto fail = [this, pending, done, localId](const QString& error) {
            m_remoteSdp.closeMediaSection(localId);
            pending.finish(R::failure(error));
            done();
        };
        negotiateAsAnswerer([=, this](const QString& error) {
            if (!error.isEmpty())
                return fail(error);
            webrtc::RtpTransceiver* transceiver = m_pc->transceiverForMid(localId);
            if (!transceiver || !transceiver->receiverTrack())
                return fail(QStringLiteral("no receiver for mid ") + localId);
            m_transceivers.insert(localId, transceiver);
            std::shared_ptr<Consumer> consumer(
                new Consumer(this, options, localId, transceiver, transceiver->receiverTrack()));
            m_consumers.insert(localId, consumer);
            pending.finish(R::success(consumer));
            done();
        });
    });
    return future;
}

void Transport::retireReceiver(const QString& id)
{
    if (m_closed)
        return;
    // The caller is usually the consumer itself, passing its own member: removing it below can
    // free the consumer, so keep a copy of the id and the consumer alive until the end.
    const QString localId = id;
    const std::shared_ptr<Consumer> retiring = m_consumers.take(localId);
    if (webrtc::RtpTransceiver* transceiver = m_transceivers.take(localId))
        transceiver->stop();
    m_remoteSdp.closeMediaSection(localId);
    enqueue([this](Done done) {
        negotiateAsAnswerer([done](const QString& error) {
            if (!error.isEmpty())
                qWarning("mediasoup: renegotiation after closing a consumer failed: %s", qPrintable(error));
            done();
        });
    });
}

QFuture<webrtc::Result<std::shared_ptr<DataProducer>>> Transport::produceData(const DataProducerOptions& options)
{
    using R = webrtc::Result<std::shared_ptr<DataProducer>>;
    PendingResult<std::shared_ptr<DataProducer>> pending;
    const auto future = pending.future();
    QString problem = unusableFor(Direction::Send);
    if (!problem.isEmpty())
        ;
    else if (m_sctpParameters.isEmpty())
        problem = QStringLiteral("SCTP not enabled by the router");
    else if (!m_produceDataHandler)
        problem = QStringLiteral("no \"producedata\" listener");
    else if (options.maxPacketLifeTime && options.maxRetransmits)
        problem = QStringLiteral("maxPacketLifeTime and maxRetransmits exclude each other");
    if (!problem.isEmpty()) {
        pending.finish(R::failure(problem));
        return future;
    }

    enqueue([this, options, pending](Done done) {
        if (m_closed) {
            pending.finish(R::failure(QStringLiteral("closed")));
            return done();
        }
        const int streamId = m_nextSendSctpStreamId;
        m_nextSendSctpStreamId = (m_nextSendSctpStreamId + 1) % kSctpStreams;
        webrtc::DataChannelInit init;
        init.ordered = options.ordered;
        init.maxPacketLifeTime = options.maxPacketLifeTime;
        init.maxRetransmits = options.maxRetransmits;
        init.protocol = options.protocol;
        init.negotiated = true;
        init.id = streamId;
        createDataChannel(options.label, init, [=, this](webrtc::DataChannel* created) {
            QPointer<webrtc::DataChannel> channel = created;
            if (!channel) {
                pending.finish(R::failure(QStringLiteral("could not create a data channel")));
                return done();
            }
            QJsonObject sctp{{QStringLiteral("streamId"), streamId}, {QStringLiteral("ordered"), options.ordered}};
            if (options.maxPacketLifeTime)
                sctp.insert(QStringLiteral("maxPacketLifeTime"), *options.maxPacketLifeTime);
            if (options.maxRetransmits)
                sctp.insert(QStringLiteral("maxRetransmits"), *options.maxRetransmits);

            auto fail = [pending, done, channel](const QString& error) {
                if (channel)
                    channel->close();
                pending.finish(R::failure(error));
                done();
            };
            auto announce = [=, this] {
                QPointer<Transport> self(this);
                const Once once;
                m_produceDataHandler(
                    sctp, options.label, options.protocol, options.appData,
                    [=](const QString& id) {
                        if (!self || !once.take())
                            return;
                        if (id.isEmpty() || !channel)
                            return fail(channel ? QStringLiteral("DataProducer response missing ID")
                                                : QStringLiteral("closed"));
                        std::shared_ptr<DataProducer> producer(
                            new DataProducer(id, channel, sctp, options.label, options.protocol, options.appData));
                        self->m_dataProducers.append(producer);
                        pending.finish(R::success(producer));
                        done();
                    },
                    [=](const QString& error) {
                        if (!self || !once.take())
                            return;
                        fail(error.isEmpty() ? QStringLiteral("produceData failed") : error);
                    });
            };
            if (m_hasDataChannelSection)
                return announce();

            // The first channel brings the m=application section into the negotiation.
            m_pc->createOffer().then(this, [=, this](const webrtc::Result<webrtc::SessionDescription>& offer) {
                if (!offer.ok())
                    return fail(offer.error);
                const SdpSession offerSdp = SdpSession::parse(offer.value->sdp);
                auto afterSetup = [=, this](const QString& setupError) {
                    if (!setupError.isEmpty())
                        return fail(setupError);
                    m_pc->setLocalDescription(*offer.value).then(this, [=, this](const webrtc::Status& local) {
                        if (!local.ok())
                            return fail(local.error);
                        const SdpSession localSdp = SdpSession::parse(m_pc->localDescription().sdp);
                        const auto it = std::find_if(localSdp.media.begin(), localSdp.media.end(),
                            [](const SdpMedia& m) { return m.kind == QStringLiteral("application"); });
                        if (it == localSdp.media.end())
                            return fail(QStringLiteral("the offer has no data channel section"));
                        m_remoteSdp.sendSctpAssociation(*it);
                        m_pc->setRemoteDescription({QStringLiteral("answer"), m_remoteSdp.sdp()})
                            .then(this, [=, this](const webrtc::Status& remote) {
                                if (!remote.ok())
                                    return fail(remote.error);
                                m_hasDataChannelSection = true;
                                announce();
                            });
                    });
                };
                if (m_transportReady)
                    return afterSetup({});
                const QString serverRole = m_serverDtlsParameters.value(QStringLiteral("role")).toString();
                setupTransport(
                    serverRole == QStringLiteral("client") ? QStringLiteral("server") : QStringLiteral("client"),
                    offerSdp, afterSetup);
            });
        });
    });
    return future;
}

QFuture<webrtc::Result<std::shared_ptr<DataConsumer>>> Transport::consumeData(const DataConsumerOptions& options)
{
    using R = webrtc::Result<std::shared_ptr<DataConsumer>>;
    PendingResult<std::shared_ptr<DataConsumer>> pending;
    const auto future = pending.future();
    const QJsonValue streamIdValue = options.sctpStreamParameters.value(QStringLiteral("streamId"));
    QString problem = unusableFor(Direction::Recv);
    if (!problem.isEmpty())
        ;
    else if (m_sctpParameters.isEmpty())
        problem = QStringLiteral("SCTP not enabled by the router");
    else if (options.id.isEmpty() || options.dataProducerId.isEmpty())
        problem = QStringLiteral("missing data consumer or data producer id");
    else if (!streamIdValue.isDouble() || streamIdValue.toInt(-1) < 0 || streamIdValue.toInt() >= kSctpStreams)
        problem = QStringLiteral("invalid streamId");
    if (!problem.isEmpty()) {
        pending.finish(R::failure(problem));
        return future;
    }

    enqueue([this, options, pending](Done done) {
        if (m_closed) {
            pending.finish(R::failure(QStringLiteral("closed")));
            return done();
        }
        const QJsonObject& sctp = options.sctpStreamParameters;
        webrtc::DataChannelInit init;
        init.ordered = sctp.value(QStringLiteral("ordered")).toBool(true);
        if (sctp.value(QStringLiteral("maxPacketLifeTime")).isDouble())
            init.maxPacketLifeTime = sctp.value(QStringLiteral("maxPacketLifeTime")).toInt();
        if (sctp.value(QStringLiteral("maxRetransmits")).isDouble())
            init.maxRetransmits = sctp.value(QStringLiteral("maxRetransmits")).toInt();
        init.protocol = options.protocol;
        init.negotiated = true;
        init.id = sctp.value(QStringLiteral("streamId")).toInt();
        createDataChannel(options.label, init, [=, this](webrtc::DataChannel* created) {
            QPointer<webrtc::DataChannel> channel = created;
            if (!channel) {
                pending.finish(R::failure(QStringLiteral("could not create a data channel")));
                return done();
            }
            auto finish = [=, this](const QString& error) {
                if (!error.isEmpty() || !channel) {
                    if (channel)
                        channel->close();
                    pending.finish(R::failure(error.isEmpty() ? QStringLiteral("closed") : error));
                    return done();
                }
                std::shared_ptr<DataConsumer> consumer(new DataConsumer(options.id, options.dataProducerId, channel,
                    sctp, options.label, options.protocol, options.appData));
                m_dataConsumers.append(consumer);
                pending.finish(R::success(consumer));
                done();
            };
            answerSctpAssociation(finish);
        });
    });
    return future;
}

void Transport::answerSctpAssociation(Step next)
{
    if (m_hasDataChannelSection)
        return next({});
    m_remoteSdp.receiveSctpAssociation();
    negotiateAsAnswerer([this, next](const QString& error) {
        if (error.isEmpty())
            m_hasDataChannelSection = true;
        next(error);
    });
}

void Transport::connectEarly()
{
    // Only a receive transport with SCTP can be connected before its first stream: it answers
    // the server's data section, which needs nothing of ours.
    if (m_closed || m_direction != Direction::Recv || m_sctpParameters.isEmpty() || m_transportReady)
        return;
    enqueue([this](Done done) {
        if (m_closed || m_transportReady)
            return done();
        answerSctpAssociation([done](const QString& error) {
            if (!error.isEmpty())
                qWarning("mediasoup: connecting the receive transport early failed: %s", qPrintable(error));
            done();
        });
    });
}

void Transport::createDataChannel(const QString& label, const webrtc::DataChannelInit& init,
    std::function<void(webrtc::DataChannel*)> next, int attemptsLeft)
{
    if (m_closed)
        return next(nullptr);
    if (webrtc::DataChannel* channel = m_pc->createDataChannel(label, init))
        return next(channel);
    // Once the data section is negotiated, the engine takes further channels only after the
    // SCTP association is up.
    if (!m_hasDataChannelSection || attemptsLeft <= 0)
        return next(nullptr);
    QTimer::singleShot(
        100, this, [this, label, init, next, attemptsLeft] { createDataChannel(label, init, next, attemptsLeft - 1); });
}

QFuture<webrtc::Status> Transport::restartIce(const QJsonObject& iceParameters)
{
    Pending<webrtc::Status> pending;
    const auto future = pending.future();
    if (m_closed || !m_setupError.isEmpty()) {
        pending.finish(webrtc::Status::failure(m_closed ? QStringLiteral("closed") : m_setupError));
        return future;
    }
    m_remoteSdp.updateIceParameters(iceParameters);
    enqueue([this, pending](Done done) {
        if (!m_transportReady) {
            // Nothing negotiated yet: the new parameters apply to the first negotiation.
            pending.finish(webrtc::Status::success());
            return done();
        }
        auto finish = [pending, done](const QString& error) {
            pending.finish(error.isEmpty() ? webrtc::Status::success() : webrtc::Status::failure(error));
            done();
        };
        if (m_direction == Direction::Send) {
            m_pc->restartIce();
            negotiateAsOfferer(finish);
        } else {
            negotiateAsAnswerer(finish);
        }
    });
    return future;
}

QFuture<QJsonArray> Transport::getStats()
{
    if (m_closed || !m_pc)
        return QtFuture::makeReadyFuture(QJsonArray());
    return m_pc->getStats();
}

void Transport::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_queue.clear();
    if (m_pc) {
        // Local tracks outlive the transport: detach them before the connection goes.
        for (webrtc::RtpTransceiver* t : m_pc->transceivers())
            if (t->senderTrack())
                t->setTrack(nullptr);
        m_pc->close();
    }
    // Copies: the handlers may drop their own references.
    const auto producers = m_producers;
    const auto consumers = m_consumers;
    const auto dataProducers = m_dataProducers;
    const auto dataConsumers = m_dataConsumers;
    m_producers.clear();
    m_consumers.clear();
    m_dataProducers.clear();
    m_dataConsumers.clear();
    for (const auto& p : producers)
        p->onTransportClosed();
    for (const auto& c : consumers)
        c->onTransportClosed();
    for (const auto& d : dataProducers)
        d->onTransportClosed();
    for (const auto& d : dataConsumers)
        d->onTransportClosed();
}

} // namespace mediasoup
