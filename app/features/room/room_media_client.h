#pragma once
// The media client of one room: joins the room's media room over the signalling channel, keeps
// the device and the send and receive transports, publishes the microphone of a current speaker
// and the own camera, consumes every other participant's media into the peers holder, and turns
// the server's speaking reports into levels. Stale work is dropped by generations: a join, a
// speaker-list change and a device subscription each raise their own counter.

#include "core/services/room_reconnect_retry.h"
#include "features/media_devices/media_devices_bloc.h"
#include "features/peers/peers_bloc.h"
#include "features/producers/producers_bloc.h"
#include "features/room/room_client_repository.h"
#include "features/room/room_media_ports.h"

#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QtCore/QSet>
#include <QtCore/QVariantMap>

#include <array>
#include <memory>
#include <optional>

class RoomMediaClient : public RoomClientRepository {
    Q_OBJECT
public:
    static constexpr int kJoinRetryDelayMs = 900;
    static constexpr int kMaxJoinRetries = 2;
    static constexpr int kPresenceIntervalMs = 10000;
    static constexpr int kProducerWaitMs = 10000;
    static constexpr int kCameraReconnectWaitMs = 20000;
    static constexpr int kCameraRestartDelayMs = 300;

    struct Deps {
        QString displayName;
        QString peerId;
        QString roomId;
        QPointer<PeersBloc> peers;
        QPointer<ProducersBloc> producers;
        QPointer<MediaDevicesBloc> devices;
        std::shared_ptr<RoomMediaPorts> ports;
        MediaClock* clock = nullptr; // null: the system clock
        // The room's speaker switch is off.
        std::function<bool()> speakerMuted;
        // A speaking level (0..3) for a participant's display name, and its removal.
        std::function<void(const QString& name, double level)> volumeChange;
        std::function<void(const QString& name)> volumeRemove;
        // Sees every microphone diagnostic record written ("event", "warn" or "error", the
        // message and its data) besides the diagnostics logger; for tests.
        std::function<void(const QString& level, const QString& message, const QVariantMap& data)> diagnosticsTap;
    };

    // The statistics traces run this many seconds after a microphone producer or an audio
    // consumer was made.
    static constexpr std::array<int, 4> kStatsTraceSeconds{1, 3, 8, 15};
    // The first 16 reports of the kinds traced, each with the values traced.
    static QVariantList statsData(const QJsonArray& reports);

    explicit RoomMediaClient(Deps deps, QObject* parent = nullptr);
    ~RoomMediaClient() override;

    // RoomClientRepository
    bool isClosed() const override { return m_closed; }
    bool isJoinInProgress() const override { return m_joinInProgress; }
    bool hasPendingMicStart() const override { return m_joinInProgress || bool(m_pendingMicProduce); }
    bool isCameraProducing() const override { return m_isCameraBroadcasting; }
    bool hasActiveMicProducer() const override;
    MicStartFailure micStartFailure() const override { return m_micStartFailure; }
    QFuture<void> dispose() override;
    void close(bool forReconnect = false) override;
    QFuture<void> enableMic() override;
    QFuture<void> disableMic() override;
    QFuture<void> syncSpeakerQueue(const QStringList& speakerIds) override;
    QFuture<void> join(bool amISpeaker = false, int retryAttempt = 0) override;
    void subscribeMediaDevices() override;
    QFuture<void> ensureSpeakerMediaState(bool isSpeaker, bool hasSpeakers) override;
    QFuture<void> disableSpeaker() override;
    QFuture<void> enableSpeaker(bool forceAudioRoute = false) override;
    QFuture<void> disableConsumer(const QString& displayName) override;
    QFuture<void> enableConsumer(const QString& displayName) override;
    bool isCameraBroadcasting() const override { return m_isCameraBroadcasting; }
    QFuture<QString> enableCamera(const QString& deviceId = {}) override;
    QFuture<void> disableCamera() override;
    QFuture<void> switchCamera() override;
    void setCameraPaused(bool paused) override;
    bool isCameraPaused() const override { return m_cameraPaused; }
    webrtc::VideoRenderer* localRenderer() const override { return m_localRenderer.get(); }
    PeersBloc* peersBloc() const override { return m_peers; }

    QFuture<void> muteMic() override;
    QFuture<void> unmuteMic() override;
    bool isMicPaused() const override;
    QFuture<void> suspendRemotePlayback();
    void resumeRemotePlayback();

    // Readiness: an open signalling channel, a loaded device and transports that are neither
    // failed nor closed.
    bool isMediasoupReadyForReceive() const override;
    bool isMediasoupReadyForSend() const;

    // For the room's views and tests.
    QString peerId() const { return m_peerId; }
    QString roomId() const { return m_roomId; }
    QStringList speakers() const { return m_speakers; }
    int joinGeneration() const { return m_joinGeneration; }
    bool isRejoinPending() const { return m_rejoinPending; }
    bool isMicPresenceRunning() const { return m_presenceRunning; }
    const RoomReconnectRetry& reconnectRetry() const { return m_rejoin; }
    // The client's own pauses and resumes (speaker switch, ignored users, suspension).
    QSet<QString> pausedConsumerIds() const { return m_pausedConsumers; }
    QSet<QString> resumedConsumerIds() const { return m_resumedConsumers; }
    // Consumers whose producer the server reported paused.
    QSet<QString> producerPausedConsumerIds() const { return m_producerPausedConsumers; }
    // A consumer is heard when neither its producer nor this client paused it.
    bool isConsumerHeard(const QString& consumerId) const
    {
        return !m_pausedConsumers.contains(consumerId) && !m_producerPausedConsumers.contains(consumerId);
    }
    // Display names whose audio stays paused, including voices that start later.
    QSet<QString> ignoredNames() const { return m_ignoredNames; }
    double effectiveRemotePlaybackVolume() const;
    bool micDiagnosticsOpen() const;

signals:
    // The join attempt ended: joined, or failed with the reason.
    void joinFinished(bool ok, const QString& error);

private:
    // Join, close, dispose (room_media_client.cpp)
    void runJoin(bool amISpeaker, bool requested, int retryAttempt, int generation);
    void joinRoom(bool amISpeaker, int generation, int retryAttempt, std::function<void()> done);
    void joinFailed(const QString& error, bool retryable, bool amISpeaker, int generation, int retryAttempt);
    void onSocketLost(int generation);
    void closeSession();
    bool isCurrent(int generation) const { return !m_closed && generation == m_joinGeneration; }

    // Signalling handlers (room_media_client_signalling.cpp)
    void wireTransport(MediaTransportPort* transport, bool send);
    void onServerRequest(
        const QJsonObject& request, const protoo::WebSocket::Accept& accept, const protoo::WebSocket::Reject& reject);
    void onNotification(const QJsonObject& notification);
    void notify(const QString& method, const QJsonObject& data);

    // Microphone (room_media_client_mic.cpp)
    bool shouldPublishMic() const;
    QFuture<webrtc::Result<std::shared_ptr<webrtc::MediaStream>>> createAudioStream();
    void producerCallback(const LocalProducer& producer);
    void notifyCloseProducer(const QString& producerId, const QString& reason);
    void clearLocalMicMedia();
    void disposeStream(const std::shared_ptr<webrtc::MediaStream>& stream, const QString& reason);
    void startMicPresence(const LocalProducer& producer);
    void stopMicPresence();
    void presenceTick(int token);
    std::optional<LocalProducer> micProducer() const;

    // Remote audio (room_media_client_audio.cpp)
    void consumerCallback(const PeerConsumer& consumer, const QString& peerId, const protoo::WebSocket::Accept& accept);
    void syncPlaybackGain();
    bool hasSharedMicFeedbackRisk() const;
    void onActiveSpeaker(const QJsonObject& data);
    void onSpeakingPeers(const QJsonObject& data);
    QString nameForPeer(const QString& peerId, const char* notFoundLine) const;
    // The first peer of that display name; none (with a console line) when there is none.
    const Peer* peerNamed(const QString& username, const char* operation) const;
    // Whether the client keeps that peer's audio paused: speaker off, suspension or ignored.
    bool holdsPaused(const Peer& peer) const;
    bool speakerOff() const;
    // Pauses every remote audio consumer not paused yet.
    void pauseRemoteAudio();
    // The client's own pause or resume of a consumer: its track locally (so nothing reaches the
    // output whatever the server does) and on the server.
    void pauseConsumer(const PeerConsumer& consumer);
    void resumeConsumer(const PeerConsumer& consumer);
    // The selected output when it differs from the one in use; selecting the same one again
    // would rebuild the playback for nothing.
    void followSelectedOutput(bool force);
    void markPaused(const QString& id);
    void markResumed(const QString& id);

    // Camera (room_media_client_camera.cpp)
    void releaseCameraHardware();
    void applyCameraPause();
    void resetCameraBroadcastForReconnect();
    void completePendingCameraReconnect(const QString& producerId = {});
    QFuture<QString> startCamera(const QString& deviceId);

    // Statistics traces (room_media_client_stats.cpp)
    void scheduleMicProducerStats(const LocalProducer& producer);
    void scheduleAudioConsumerStats(const PeerConsumer& consumer, const QString& remotePeerId);
    void logProducerStats(const LocalProducer& producer, const QString& stage);
    void logConsumerStats(const PeerConsumer& consumer, const QString& remotePeerId, const QString& stage);

    // Diagnostics
    void writeMic(const QString& level, const QString& name, const QString& error, const QVariantMap& data) const;
    void activateMicDiagnostics(const QString& reason, int durationMs = 45000);
    void micEvent(const QString& name, const QVariantMap& data = {}) const;
    void micWarn(const QString& name, const QVariantMap& data = {}) const;
    void micError(const QString& name, const QString& error, const QVariantMap& data = {}) const;
    void cameraEvent(const QString& name, const QVariantMap& data = {}) const;
    void cameraWarn(const QString& name, const QVariantMap& data = {}) const;
    QVariantMap micData() const;
    QVariantMap cameraData() const;

    // Runs fn after ms on the client's clock; nothing once the client is gone.
    void after(int ms, std::function<void()> fn);

    Deps m_deps;
    MediaClock* m_clock;
    QPointer<PeersBloc> m_peers;
    QPointer<ProducersBloc> m_producers;
    QPointer<MediaDevicesBloc> m_devices;

    QString m_roomId;
    QString m_peerId;
    QString m_originalPeerId;
    QString m_displayName;
    QStringList m_speakers;
    bool m_closed = false;
    bool m_joinInProgress = false;
    bool m_pendingSpeakerJoin = false;
    int m_joinGeneration = 0;
    bool m_rejoinPending = false;
    std::unique_ptr<MediaSignalling> m_signalling;
    bool m_signallingOpen = false;
    std::unique_ptr<mediasoup::Device> m_device;
    std::unique_ptr<MediaTransportPort> m_sendTransport;
    std::unique_ptr<MediaTransportPort> m_recvTransport;
    bool m_canProduce = false;
    QMetaObject::Connection m_deviceSubscription;
    int m_deviceSubscriptionGeneration = 0;
    std::optional<QString> m_previousAudioInputDeviceId;
    std::optional<QString> m_previousAudioOutputDeviceId;
    RoomReconnectRetry m_rejoin;

    // Microphone
    int m_micStateGeneration = 0;
    std::shared_ptr<webrtc::MediaStream> m_localAudioStream;
    bool m_micProduceInProgress = false;
    // The holder keeps the microphone unmarked on a pause; the room's mute is remembered here.
    bool m_micPaused = false;
    std::shared_ptr<QPromise<std::optional<LocalProducer>>> m_pendingMicProduce;
    bool m_presenceRunning = false;
    int m_presenceToken = 0;
    std::optional<LocalProducer> m_presenceProducer;
    MicStartFailure m_micStartFailure = MicStartFailure::None;

    // Remote audio
    QSet<QString> m_resumedConsumers;
    QSet<QString> m_pausedConsumers;
    QSet<QString> m_producerPausedConsumers;
    QSet<QString> m_ignoredNames;
    // The room's speaker switch as last applied here (disableSpeaker until enableSpeaker).
    bool m_speakerOff = false;
    bool m_remotePlaybackSuspended = false;
    double m_remotePlaybackVolume = 1.0;

    // Camera
    bool m_isCameraBroadcasting = false;
    bool m_cameraPaused = false;
    bool m_wasCameraBroadcasting = false;
    std::optional<QString> m_lastSelectedCameraDeviceId;
    std::shared_ptr<webrtc::MediaStream> m_cameraStream;
    std::optional<LocalProducer> m_cameraProducer;
    std::shared_ptr<webrtc::VideoRenderer> m_localRenderer;
    std::shared_ptr<QPromise<std::optional<LocalProducer>>> m_pendingCameraProduce;
    std::shared_ptr<QPromise<QString>> m_pendingCameraReconnect;

    // Diagnostics window
    std::optional<qint64> m_diagnosticsUntil;
    QString m_diagnosticsReason;
};
