#pragma once
// A media client without media: it records every call the room controller makes and keeps the
// flags a real client would (microphone produced, join or microphone start pending, closed),
// including the presence reports of a "published" microphone. Serves tests, and the application
// until the media client itself is built.

#include "features/peers/peers_bloc.h"
#include "features/room/mic_presence_reporter.h"
#include "features/room/room_client_repository.h"

#include <QtCore/QList>
#include <QtCore/QVariantList>

class RecordingRoomClientRepository : public RoomClientRepository {
    Q_OBJECT
public:
    struct Call {
        QString name;      // the operation, e.g. "syncSpeakerQueue"
        QVariantList args; // its arguments in order
    };

    // What a microphone start leads to.
    enum class MicStart {
        Publishes,   // the producer comes up at once and the presence reports start
        StaysPending, // the start stays pending (hasPendingMicStart) and nothing is produced
        NeverStarts, // nothing is produced and nothing is pending
    };

    explicit RecordingRoomClientRepository(QObject* parent = nullptr);
    ~RecordingRoomClientRepository() override;

    const QList<Call>& calls() const { return m_calls; }
    QStringList callNames() const;
    int count(const QString& name) const;
    // The arguments of the last call of that name; empty when there was none.
    QVariantList lastArgs(const QString& name) const;
    void clearCalls() { m_calls.clear(); }

    // Knobs for tests.
    void setMicStart(MicStart outcome) { m_micStart = outcome; }
    void setPresenceIntervalMs(int ms) { m_presence.setIntervalMs(ms); }
    void setSendTransportConnected(bool connected) { m_sendConnected = connected; }
    void setJoining(bool joining) { m_joining = joining; }
    void setPendingMicStart(bool pending) { m_pendingMicStart = pending; }
    void setActiveMicProducer(bool active);
    void setCameraProducing(bool producing) { m_cameraProducing = producing; }
    void setMicStartFailure(MicStartFailure failure) { m_micStartFailure = failure; }

    QStringList speakerQueue() const { return m_speakerQueue; }
    bool isPresenceReporting() const { return m_presence.isRunning(); }
    bool speakerRequestPending() const { return m_speakerRequested; }
    bool isDisposed() const { return m_disposed; }

    bool isClosed() const override { return m_closed; }
    bool isJoinInProgress() const override { return m_joining; }
    // Joined from a join until the next close or dispose.
    bool isMediasoupReadyForReceive() const override { return m_joined; }
    bool hasPendingMicStart() const override { return m_pendingMicStart; }
    bool isCameraProducing() const override { return m_cameraProducing; }
    bool hasActiveMicProducer() const override { return m_micProducer; }
    MicStartFailure micStartFailure() const override { return m_micStartFailure; }

    QFuture<void> dispose() override;
    void close(bool forReconnect = false) override;
    QFuture<void> enableMic() override;
    QFuture<void> disableMic() override;
    QFuture<void> syncSpeakerQueue(const QStringList& speakerIds) override;
    QFuture<void> join(bool amISpeaker = false, int retryAttempt = 0) override;
    void subscribeMediaDevices() override;
    QFuture<void> ensureSpeakerMediaState(bool isSpeaker, bool hasSpeakers) override;
    QFuture<void> muteMic() override;
    QFuture<void> unmuteMic() override;
    bool isMicPaused() const override { return m_micProducer && m_micPaused; }
    QFuture<void> disableSpeaker() override;
    QFuture<void> enableSpeaker(bool forceAudioRoute = false) override;
    QFuture<void> disableConsumer(const QString& displayName) override;
    QFuture<void> enableConsumer(const QString& displayName) override;
    bool isCameraBroadcasting() const override { return m_cameraProducing; }
    // Starts "producing" at once with the producer id "camera-1", "camera-2", ...
    QFuture<QString> enableCamera(const QString& deviceId = {}) override;
    QFuture<void> disableCamera() override;
    QFuture<void> switchCamera() override;
    void setCameraPaused(bool paused) override;
    bool isCameraPaused() const override { return m_cameraPaused; }
    webrtc::VideoRenderer* localRenderer() const override { return nullptr; }
    // A peers holder of its own, empty unless a test adds peers to it.
    PeersBloc* peersBloc() const override { return m_peers; }

private:
    void record(const QString& name, QVariantList args = {});
    void startMic();
    void stopMic();

    QList<Call> m_calls;
    PeersBloc* m_peers = nullptr;
    MicPresenceReporter m_presence;
    MicStart m_micStart = MicStart::Publishes;
    QStringList m_speakerQueue;
    bool m_sendConnected = true;
    bool m_joining = false;
    bool m_pendingMicStart = false;
    bool m_micProducer = false;
    bool m_micPaused = false;
    bool m_cameraProducing = false;
    MicStartFailure m_micStartFailure = MicStartFailure::None;
    bool m_cameraPaused = false;
    int m_cameraStarts = 0;
    bool m_speakerRequested = false;
    bool m_closed = false;
    bool m_joined = false;
    bool m_disposed = false;
};
