#pragma once
// A mediasoup transport: one peer connection to the router, sending (producers, data producers)
// or receiving (consumers, data consumers). It writes the router's side of the SDP itself
// (RemoteSdp) and reads ours from the engine. Operations run one at a time in call order.
//
// Events that need the application's answer are handlers with a callback and an errback; the
// transport waits for one of them before it goes on:
//  - "connect" (our DTLS parameters), raised once, before the first produce or consume;
//  - "produce" (kind, RTP parameters, application data), answered with the producer id;
//  - "producedata" (SCTP stream parameters, label, protocol, application data), answered with
//    the data producer id.
// Everything runs on the thread that owns the transport (the UI thread).

#include "codec_options.h"
#include "remote_sdp.h"
#include "webrtc_types.h"

#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <deque>
#include <functional>
#include <memory>

namespace webrtc {
class MediaStream;
class MediaStreamTrack;
class PeerConnection;
class RtpTransceiver;
class DataChannel;
} // namespace webrtc

namespace mediasoup {

class Producer;
class Consumer;
class DataProducer;
class DataConsumer;

// The checked answer of "createWebRtcTransport" and how to run the peer connection.
struct TransportOptions {
    QString id;
    QJsonObject iceParameters;
    QJsonArray iceCandidates;
    QJsonObject dtlsParameters;
    QJsonObject sctpParameters;
    QJsonObject appData;
    webrtc::RtcConfiguration rtcConfiguration;
};

struct ProducerOptions {
    std::shared_ptr<webrtc::MediaStreamTrack> track;
    std::shared_ptr<webrtc::MediaStream> stream;
    QJsonArray encodings; // extra fields for the first encoding (maxBitrate ...)
    std::optional<CodecOptions> codecOptions;
    std::optional<QJsonObject> codec; // a codec of Device::rtpCapabilities() to prefer
    QJsonObject appData;
};

struct ConsumerOptions {
    QString id;
    QString producerId;
    QString peerId;
    QString kind;
    QJsonObject rtpParameters;
    QJsonObject appData;
};

struct DataProducerOptions {
    bool ordered = true;
    std::optional<int> maxPacketLifeTime;
    std::optional<int> maxRetransmits;
    QString label;
    QString protocol;
    QJsonObject appData;
};

struct DataConsumerOptions {
    QString id;
    QString dataProducerId;
    QJsonObject sctpStreamParameters; // {streamId, ordered, maxPacketLifeTime, maxRetransmits}
    QString label;
    QString protocol;
    QJsonObject appData;
};

class Transport : public QObject {
    Q_OBJECT
public:
    enum class Direction { Send, Recv };

    using Errback = std::function<void(const QString& error)>;
    using ConnectHandler
        = std::function<void(const QJsonObject& dtlsParameters, std::function<void()> callback, Errback errback)>;
    using ProduceHandler = std::function<void(const QString& kind, const QJsonObject& rtpParameters,
        const QJsonObject& appData, std::function<void(const QString& producerId)> callback, Errback errback)>;
    using ProduceDataHandler
        = std::function<void(const QJsonObject& sctpStreamParameters, const QString& label, const QString& protocol,
            const QJsonObject& appData, std::function<void(const QString& dataProducerId)> callback, Errback errback)>;

    Transport(Direction direction, const TransportOptions& options, const QJsonObject& extendedRtpCapabilities,
        QObject* parent = nullptr);
    ~Transport() override;

    QString id() const { return m_id; }
    Direction direction() const { return m_direction; }
    bool closed() const { return m_closed; }
    QString connectionState() const { return m_connectionState; }
    QJsonObject appData() const { return m_appData; }
    // The engine failed to make the peer connection: every operation fails with this text.
    QString setupError() const { return m_setupError; }

    void setConnectHandler(ConnectHandler handler) { m_connectHandler = std::move(handler); }
    void setProduceHandler(ProduceHandler handler) { m_produceHandler = std::move(handler); }
    void setProduceDataHandler(ProduceDataHandler handler) { m_produceDataHandler = std::move(handler); }

    QFuture<webrtc::Result<std::shared_ptr<Producer>>> produce(const ProducerOptions& options);
    QFuture<webrtc::Result<std::shared_ptr<Consumer>>> consume(const ConsumerOptions& options);
    QFuture<webrtc::Result<std::shared_ptr<DataProducer>>> produceData(const DataProducerOptions& options);
    QFuture<webrtc::Result<std::shared_ptr<DataConsumer>>> consumeData(const DataConsumerOptions& options);
    // Receive transports: connects now (through the SCTP association) rather than at the first
    // consumer, so the first stream does not wait for the connection's handshakes.
    void connectEarly();

    // New ICE parameters from the router's "restartIce"; renegotiates with them.
    QFuture<webrtc::Status> restartIce(const QJsonObject& iceParameters);
    QFuture<QJsonArray> getStats();

    // Closes the peer connection; every producer and consumer of it is closed and told so.
    void close();

    // The remote SDP as last given to the engine (for tests and diagnostics).
    const RemoteSdp& remoteSdp() const { return m_remoteSdp; }
    webrtc::PeerConnection* peerConnection() const { return m_pc; }

signals:
    void connectionStateChanged(const QString& state);

private:
    friend class Producer;
    friend class Consumer;
    friend class DataProducer;
    friend class DataConsumer;

    using Done = std::function<void()>;
    using Task = std::function<void(Done)>;
    using Step = std::function<void(const QString& error)>;

    // Why an operation for this direction cannot start now, or empty.
    QString unusableFor(Direction direction) const;
    void enqueue(Task task);
    void runNext();
    void setupTransport(const QString& localDtlsRole, const SdpSession& localSdp, Step next);
    void negotiateAsOfferer(Step next);
    void negotiateAsAnswerer(Step next);
    // Answers the server's SCTP section once; connects the transport if it was not yet.
    void answerSctpAssociation(Step next);
    void retireSender(const QString& localId);
    void retireReceiver(const QString& localId);
    webrtc::RtpTransceiver* idleSender(const QString& kind) const;
    void createDataChannel(const QString& label, const webrtc::DataChannelInit& init,
        std::function<void(webrtc::DataChannel*)> next, int attemptsLeft = 150);
    void onConnectionState(const QString& state);

    Direction m_direction;
    QString m_id;
    QJsonObject m_appData;
    QJsonObject m_extended;
    QJsonObject m_serverDtlsParameters;
    QJsonObject m_sctpParameters;
    QString m_setupError;
    RemoteSdp m_remoteSdp;
    webrtc::PeerConnection* m_pc = nullptr;
    bool m_closed = false;
    bool m_transportReady = false;
    bool m_hasDataChannelSection = false;
    int m_nextSendSctpStreamId = 0;
    int m_nextLocalId = 0;
    QString m_connectionState = QStringLiteral("new");
    QString m_sendStreamId;
    ConnectHandler m_connectHandler;
    ProduceHandler m_produceHandler;
    ProduceDataHandler m_produceDataHandler;

    std::deque<Task> m_queue;
    bool m_busy = false;

    QHash<QString, QPointer<webrtc::RtpTransceiver>> m_transceivers; // by mid
    QList<QPointer<webrtc::RtpTransceiver>> m_idleSenders; // sending nothing, reusable
    QHash<QString, std::shared_ptr<Producer>> m_producers; // by local id
    QHash<QString, std::shared_ptr<Consumer>> m_consumers; // by local id
    QList<std::shared_ptr<DataProducer>> m_dataProducers;
    QList<std::shared_ptr<DataConsumer>> m_dataConsumers;
};

} // namespace mediasoup
