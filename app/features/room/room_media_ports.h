#pragma once
// What the room's media client needs of the outside world, as small interfaces: the signalling
// channel, the send and receive transports, capture and output, and a clock. The program uses the
// protoo channel, the mediasoup client and the WebRTC engine; tests put scripted ones in.

#include "features/peers/peer.h"
#include "features/producers/producers_bloc.h"

#include "device.h"
#include "protoo_web_socket.h"
#include "transport.h"
#include "webrtc_types.h"

#include <QtCore/QFuture>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtNetwork/QSslCertificate>

#include <functional>
#include <memory>

namespace webrtc {
class MediaStream;
class MediaStreamTrack;
} // namespace webrtc

// Time for the media client: single-shot timers tied to a context object, and the present.
class MediaClock {
public:
    virtual ~MediaClock();
    virtual qint64 nowMs() const = 0;
    virtual void singleShot(int ms, QObject* context, std::function<void()> fn) = 0;
    // The event loop's timers and the wall clock.
    static MediaClock& system();
};

// One signalling connection (see protoo::WebSocket for the semantics of each member).
class MediaSignalling {
public:
    virtual ~MediaSignalling();
    std::function<void()> onOpen;
    std::function<void()> onFail;
    std::function<void()> onDisconnected;
    std::function<void(const QJsonObject& request, const protoo::WebSocket::Accept& accept,
        const protoo::WebSocket::Reject& reject)>
        onRequest;
    std::function<void(const QJsonObject& notification)> onNotification;

    virtual QString peerId() const = 0;
    virtual void connectToServer() = 0;
    virtual QFuture<QJsonValue> request(const QString& method, const QJsonObject& data) = 0;
    virtual bool notify(const QString& method, const QJsonObject& data) = 0;
    virtual void close() = 0;
};

// A send or receive transport of the media session.
class MediaTransportPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MediaTransportPort() override;

    virtual QString id() const = 0;
    virtual bool closed() const = 0;
    virtual QString connectionState() const = 0;
    virtual void setHandlers(mediasoup::Transport::ConnectHandler connect, mediasoup::Transport::ProduceHandler produce,
        mediasoup::Transport::ProduceDataHandler produceData)
        = 0;
    virtual QFuture<webrtc::Result<LocalProducer>> produce(const mediasoup::ProducerOptions& options) = 0;
    virtual QFuture<webrtc::Result<PeerConsumer>> consume(const mediasoup::ConsumerOptions& options) = 0;
    virtual QFuture<webrtc::Status> produceData(const mediasoup::DataProducerOptions& options) = 0;
    virtual QFuture<webrtc::Status> consumeData(const mediasoup::DataConsumerOptions& options) = 0;
    // Receive transports: connect before the first stream, where the transport can.
    virtual void connectEarly() {}
    virtual void close() = 0;

signals:
    void connectionStateChanged(const QString& state);
};

class RoomMediaPorts {
public:
    virtual ~RoomMediaPorts();
    virtual std::unique_ptr<MediaSignalling> openSignalling(
        const QString& peerId, const QString& roomId, std::function<bool()> diagnostics)
        = 0;
    // Null with *error set when the transport cannot be made.
    virtual std::unique_ptr<MediaTransportPort> createTransport(const mediasoup::Device& device, bool send,
        const mediasoup::TransportOptions& options, QString* error)
        = 0;
    virtual QFuture<webrtc::Result<std::shared_ptr<webrtc::MediaStream>>> getUserMedia(
        const webrtc::MediaConstraints& constraints)
        = 0;
    virtual void selectAudioOutput(const QString& deviceId) = 0;
    virtual QFuture<webrtc::Status> switchCamera(const std::shared_ptr<webrtc::MediaStreamTrack>& track) = 0;
    // The statistics reports of the engine's producer or consumer behind a record; a failure when
    // there is none or the engine could not give them.
    virtual QFuture<webrtc::Result<QJsonArray>> producerStats(const LocalProducer& producer);
    virtual QFuture<webrtc::Result<QJsonArray>> consumerStats(const PeerConsumer& consumer);
};

// The program's ports: protoo over TLS to the media server (its extra CAs beside the system's),
// the mediasoup client and the WebRTC engine.
class EngineRoomMediaPorts : public RoomMediaPorts {
public:
    struct Options {
        QUrl serverAddress; // wss://host:port
        QList<QSslCertificate> extraCaCertificates;
    };
    explicit EngineRoomMediaPorts(Options options);
    // The media server of the system settings, with the extra CA file named by the setting
    // "MORVEX_MEDIA_CA_FILE" (environment), when there is one.
    static std::shared_ptr<EngineRoomMediaPorts> fromSettings();
    // Certificates of a PEM file; empty (with a console line) when it cannot be read.
    static QList<QSslCertificate> readCaFile(const QString& path);

    std::unique_ptr<MediaSignalling> openSignalling(
        const QString& peerId, const QString& roomId, std::function<bool()> diagnostics) override;
    std::unique_ptr<MediaTransportPort> createTransport(const mediasoup::Device& device, bool send,
        const mediasoup::TransportOptions& options, QString* error) override;
    QFuture<webrtc::Result<std::shared_ptr<webrtc::MediaStream>>> getUserMedia(
        const webrtc::MediaConstraints& constraints) override;
    void selectAudioOutput(const QString& deviceId) override;
    QFuture<webrtc::Status> switchCamera(const std::shared_ptr<webrtc::MediaStreamTrack>& track) override;

private:
    Options m_options;
};
