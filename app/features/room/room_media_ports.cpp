#include "features/room/room_media_ports.h"

#include "core/constants/system_settings.h"
#include "core/diagnostics/server_log.h"
#include "core/functions/console.h"

#include "consumer.h"
#include "data_consumer.h"
#include "data_producer.h"
#include "engine.h"
#include "producer.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>

MediaClock::~MediaClock() = default;
MediaSignalling::~MediaSignalling() = default;
MediaTransportPort::~MediaTransportPort() = default;
RoomMediaPorts::~RoomMediaPorts() = default;

namespace {
template <typename Engine>
QFuture<webrtc::Result<QJsonArray>> statsOf(Engine* object, const char* missing)
{
    using R = webrtc::Result<QJsonArray>;
    if (!object)
        return QtFuture::makeReadyFuture(R::failure(QString::fromLatin1(missing)));
    return object->getStats()
        .then([](const QJsonArray& reports) { return R::success(reports); })
        .onFailed([](const std::exception& e) { return R::failure(QString::fromUtf8(e.what())); });
}
} // namespace

QFuture<webrtc::Result<QJsonArray>> RoomMediaPorts::producerStats(const LocalProducer& producer)
{
    return statsOf(producer.producer.data(), "no engine producer");
}

QFuture<webrtc::Result<QJsonArray>> RoomMediaPorts::consumerStats(const PeerConsumer& consumer)
{
    return statsOf(consumer.consumer.data(), "no engine consumer");
}

namespace {

class SystemClock : public MediaClock {
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    void singleShot(int ms, QObject* context, std::function<void()> fn) override
    {
        QTimer::singleShot(ms, context, std::move(fn));
    }
};

class ProtooSignalling : public MediaSignalling {
public:
    ProtooSignalling(const QString& peerId, const QString& roomId, std::function<bool()> diagnostics,
        protoo::WebSocket::Options options)
        : m_peerId(peerId), m_socket(peerId, roomId, std::move(diagnostics), std::move(options))
    {
        m_socket.onOpen = [this] {
            if (onOpen)
                onOpen();
        };
        m_socket.onFail = [this] {
            if (onFail)
                onFail();
        };
        m_socket.onDisconnected = [this] {
            if (onDisconnected)
                onDisconnected();
        };
        m_socket.onRequest = [this](const QJsonObject& r, const protoo::WebSocket::Accept& a,
                                 const protoo::WebSocket::Reject& j) {
            if (onRequest)
                onRequest(r, a, j);
            else
                j(400, QStringLiteral("Request handler not ready"));
        };
        m_socket.onNotification = [this](const QJsonObject& n) {
            if (onNotification)
                onNotification(n);
        };
    }
    QString peerId() const override { return m_peerId; }
    void connectToServer() override { m_socket.initializeProtoo(); }
    QFuture<QJsonValue> request(const QString& method, const QJsonObject& data) override
    {
        return m_socket.request(method, data);
    }
    bool notify(const QString& method, const QJsonObject& data) override { return m_socket.notify(method, data); }
    void close() override { m_socket.close(); }

private:
    QString m_peerId;
    protoo::WebSocket m_socket;
};

class EngineTransport : public MediaTransportPort {
public:
    explicit EngineTransport(mediasoup::Transport* transport) : m_transport(transport)
    {
        m_transport->setParent(this);
        connect(m_transport, &mediasoup::Transport::connectionStateChanged, this,
            &MediaTransportPort::connectionStateChanged);
    }
    QString id() const override { return m_transport->id(); }
    bool closed() const override { return m_transport->closed(); }
    QString connectionState() const override { return m_transport->connectionState(); }
    void setHandlers(mediasoup::Transport::ConnectHandler connect, mediasoup::Transport::ProduceHandler produce,
        mediasoup::Transport::ProduceDataHandler produceData) override
    {
        m_transport->setConnectHandler(std::move(connect));
        if (produce)
            m_transport->setProduceHandler(std::move(produce));
        if (produceData)
            m_transport->setProduceDataHandler(std::move(produceData));
    }
    QFuture<webrtc::Result<LocalProducer>> produce(const mediasoup::ProducerOptions& options) override
    {
        return m_transport->produce(options).then(
            this, [](const webrtc::Result<std::shared_ptr<mediasoup::Producer>>& r) {
                if (!r.ok())
                    return webrtc::Result<LocalProducer>::failure(r.error);
                return webrtc::Result<LocalProducer>::success(LocalProducer::of(r.value->get()));
            });
    }
    QFuture<webrtc::Result<PeerConsumer>> consume(const mediasoup::ConsumerOptions& options) override
    {
        return m_transport->consume(options).then(
            this, [](const webrtc::Result<std::shared_ptr<mediasoup::Consumer>>& r) {
                if (!r.ok())
                    return webrtc::Result<PeerConsumer>::failure(r.error);
                return webrtc::Result<PeerConsumer>::success(PeerConsumer::of(r.value->get()));
            });
    }
    QFuture<webrtc::Status> produceData(const mediasoup::DataProducerOptions& options) override
    {
        return m_transport->produceData(options).then(
            this, [](const webrtc::Result<std::shared_ptr<mediasoup::DataProducer>>& r) {
                return r.ok() ? webrtc::Status::success() : webrtc::Status::failure(r.error);
            });
    }
    void connectEarly() override { m_transport->connectEarly(); }
    QFuture<webrtc::Status> consumeData(const mediasoup::DataConsumerOptions& options) override
    {
        return m_transport->consumeData(options).then(
            this, [](const webrtc::Result<std::shared_ptr<mediasoup::DataConsumer>>& r) {
                return r.ok() ? webrtc::Status::success() : webrtc::Status::failure(r.error);
            });
    }
    void close() override { m_transport->close(); }

private:
    mediasoup::Transport* m_transport;
};

} // namespace

MediaClock& MediaClock::system()
{
    static SystemClock clock;
    return clock;
}

EngineRoomMediaPorts::EngineRoomMediaPorts(Options options) : m_options(std::move(options)) {}

QList<QSslCertificate> EngineRoomMediaPorts::readCaFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        consolePrint(QStringLiteral("media CA file cannot be read: ") + path);
        return {};
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty())
        consolePrint(QStringLiteral("media CA file holds no certificate: ") + path);
    return certificates;
}

std::shared_ptr<EngineRoomMediaPorts> EngineRoomMediaPorts::fromSettings()
{
    const SystemSettings& settings = SystemSettings::instance();
    Options options;
    QUrl url;
    url.setScheme(QStringLiteral("wss"));
    url.setHost(settings.host());
    url.setPort(settings.mediaPort());
    options.serverAddress = url;
    const QString caFile = qEnvironmentVariable("MORVEX_MEDIA_CA_FILE");
    if (!caFile.isEmpty())
        options.extraCaCertificates = readCaFile(caFile);
    return std::make_shared<EngineRoomMediaPorts>(std::move(options));
}

std::unique_ptr<MediaSignalling> EngineRoomMediaPorts::openSignalling(
    const QString& peerId, const QString& roomId, std::function<bool()> diagnostics)
{
    protoo::WebSocket::Options options;
    options.serverAddress = m_options.serverAddress;
    options.extraCaCertificates = m_options.extraCaCertificates;
    options.console = [](const QString& line) { consolePrint(line); };
    options.log = [](protoo::WebSocket::LogLevel level, const QString& message, const QString& tag,
                      const QVariantMap& data) {
        if (level == protoo::WebSocket::LogLevel::Warning)
            ServerLog::warn(message, tag, data);
        else
            ServerLog::event(message, tag, data);
    };
    return std::make_unique<ProtooSignalling>(peerId, roomId, std::move(diagnostics), std::move(options));
}

std::unique_ptr<MediaTransportPort> EngineRoomMediaPorts::createTransport(
    const mediasoup::Device& device, bool send, const mediasoup::TransportOptions& given, QString* error)
{
    mediasoup::TransportOptions options = given;
    // A media server on this machine is reached over loopback only: gathering on every interface
    // would offer candidates the server cannot answer.
    const QHostAddress host(m_options.serverAddress.host());
    if (host.isLoopback() || m_options.serverAddress.host() == QLatin1String("localhost"))
        options.rtcConfiguration.allowedLocalAddresses = {QStringLiteral("127.0.0.1")};
    mediasoup::Transport* transport
        = send ? device.createSendTransport(options, nullptr, error) : device.createRecvTransport(options, nullptr, error);
    if (!transport)
        return nullptr;
    return std::make_unique<EngineTransport>(transport);
}

QFuture<webrtc::Result<std::shared_ptr<webrtc::MediaStream>>> EngineRoomMediaPorts::getUserMedia(
    const webrtc::MediaConstraints& constraints)
{
    return webrtc::Engine::instance().getUserMedia(constraints);
}

void EngineRoomMediaPorts::selectAudioOutput(const QString& deviceId)
{
    const webrtc::Status status = webrtc::Engine::instance().selectAudioOutput(deviceId);
    if (!status.ok())
        consolePrint(QStringLiteral("audio output not selected: ") + status.error);
}

QFuture<webrtc::Status> EngineRoomMediaPorts::switchCamera(const std::shared_ptr<webrtc::MediaStreamTrack>& track)
{
    return webrtc::Engine::instance().switchCamera(track);
}
