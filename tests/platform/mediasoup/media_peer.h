#pragma once
// One participant of a loopback media room for tests and benchmarks: the protoo channel to the
// test backend's SFU, a loaded device, a send and a receive transport wired to the signalling
// requests, and the server's "newConsumer"/"newDataConsumer" requests served by consuming.

#include "codec_options.h"
#include "consumer.h"
#include "data_consumer.h"
#include "device.h"
#include "producer.h"
#include "protoo_web_socket.h"
#include "test_backend.h"
#include "media_stream.h"
#include "webrtc_types.h"

#include <QtCore/QObject>
#include <QtTest/QTest>

#include <memory>
#include <optional>

class MediaPeer : public QObject {
    Q_OBJECT
public:
    MediaPeer(TestBackend& backend, QString roomId, QString peerId, QObject* parent = nullptr);
    ~MediaPeer() override;

    // Connects, loads the device, makes both transports and joins; false with error set on a failure.
    bool join(QString* error);

    // Sends a request and waits for its answer; nullopt (error set) on a failure or time-out.
    std::optional<QJsonValue> request(const QString& method, const QJsonObject& data, QString* error = nullptr);

    std::shared_ptr<webrtc::MediaStream> capture(bool audio, bool video, QString* error);
    std::shared_ptr<mediasoup::Producer> produce(const mediasoup::ProducerOptions& options, QString* error);

    QString id() const { return m_peerId; }
    mediasoup::Device& device() { return m_device; }
    mediasoup::Transport* sendTransport() const { return m_send; }
    mediasoup::Transport* recvTransport() const { return m_recv; }

    QList<std::shared_ptr<mediasoup::Consumer>> consumers;
    QList<std::shared_ptr<mediasoup::DataConsumer>> dataConsumers;
    QList<QJsonObject> notifications; // every server notification, in arrival order
    int connectEvents = 0; // "connect" raised by either transport
    int jitterBufferMs = webrtc::RtcConfiguration{}.jitterBufferMs; // for transports made by join()

private:
    mediasoup::Transport* makeTransport(bool producing, QString* error);
    void requestAsync(const QString& method, const QJsonObject& data, std::function<void(const QJsonValue&)> ok,
        std::function<void(const QString&)> fail);
    void onServerRequest(
        const QJsonObject& request, const protoo::WebSocket::Accept& accept, const protoo::WebSocket::Reject& reject);

    TestBackend& m_backend;
    QString m_roomId;
    QString m_peerId;
    std::unique_ptr<protoo::WebSocket> m_ws;
    mediasoup::Device m_device;
    mediasoup::Transport* m_send = nullptr;
    mediasoup::Transport* m_recv = nullptr;
};

// The Opus settings speech is sent with: mono, in-band FEC, DTX, 48 kHz, 16 kbit/s.
inline mediasoup::CodecOptions speechCodecOptions()
{
    mediasoup::CodecOptions o;
    o.opusStereo = false;
    o.opusFec = true;
    o.opusDtx = true;
    o.opusMaxPlaybackRate = 48000;
    o.opusMaxAverageBitrate = 16000;
    return o;
}

// What produces a captured stream's microphone, marked as the microphone.
inline mediasoup::ProducerOptions micProducerOptions(const std::shared_ptr<webrtc::MediaStream>& stream)
{
    mediasoup::ProducerOptions options;
    options.track = stream->audioTracks().value(0);
    options.stream = stream;
    options.appData = QJsonObject{{QStringLiteral("source"), QStringLiteral("mic")}};
    return options;
}

// Waits (running the event loop) for a future; nullopt when it did not finish in time or failed.
template <typename T> std::optional<T> waitFor(QFuture<T> future, int timeoutMs = 20000, QString* error = nullptr)
{
    if (!QTest::qWaitFor([&future] { return future.isFinished(); }, timeoutMs)) {
        if (error)
            *error = QStringLiteral("timed out");
        return std::nullopt;
    }
    try {
        return future.result();
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
    } catch (...) {
        if (error)
            *error = QStringLiteral("failed");
    }
    return std::nullopt;
}
