#pragma once
// The media client of one room as the room controllers drive it: whom it treats as speakers, the
// own microphone, (re)joining the media room, the remote audio, and the presence reports of a
// published microphone. The room window creates one per room; the room controller keeps it and
// installs its presence callback.

#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace webrtc {
class VideoRenderer;
}
class PeersBloc;

class RoomClientRepository : public QObject {
    Q_OBJECT
public:
    // Called with whether the microphone is present (its send transport connected) at once when
    // the microphone is published, then periodically, and with false when the reports stop.
    using MicPresenceCallback = std::function<void(bool active)>;
    // Why the own microphone did not come up, as far as the client knows.
    enum class MicStartFailure {
        None,              // no failure since the last start that worked
        NoInputDevice,     // no microphone to open (none selected, or it went away)
        DeviceBusy,        // the microphone would not open or stopped at once
        ServerUnreachable, // the media server could not be joined or would not take the microphone
    };
    Q_ENUM(MicStartFailure)

    explicit RoomClientRepository(QObject* parent = nullptr);
    ~RoomClientRepository() override;

    // The local user's "_id"; the controller sets it before it hands over the speaker list.
    virtual QString ownUserId() const { return m_userId; }
    virtual void setOwnUserId(const QString& id) { m_userId = id; }

    // The callback installed by the room controller; an empty function removes it.
    virtual MicPresenceCallback micPresenceCallback() const { return m_micPresence; }
    virtual void setMicPresenceCallback(MicPresenceCallback callback) { m_micPresence = std::move(callback); }

    // The client was closed or disposed.
    virtual bool isClosed() const = 0;
    // A join of the media room is under way.
    virtual bool isJoinInProgress() const = 0;
    // The media room is joined and can be heard: its signalling channel is open and the receive
    // transport is usable.
    virtual bool isMediasoupReadyForReceive() const = 0;
    // A microphone start was asked for and has not produced yet.
    virtual bool hasPendingMicStart() const = 0;
    // The own camera is being produced.
    virtual bool isCameraProducing() const = 0;
    // A microphone producer exists and is not closed.
    virtual bool hasActiveMicProducer() const = 0;
    // The reason the last microphone start failed; None once one succeeded.
    virtual MicStartFailure micStartFailure() const { return MicStartFailure::None; }

    // Stops the presence reports and, once only, closes transports, producers, consumers and the
    // signalling socket and frees the local media.
    virtual QFuture<void> dispose() = 0;
    // Stops the presence reports and, unless disposed, closes the microphone media, the transports
    // and the signalling socket; without forReconnect it also forgets a pending speaker request.
    virtual void close(bool forReconnect = false) = 0;
    // Opens the local microphone and produces it; the presence reports start once it is published.
    virtual QFuture<void> enableMic() = 0;
    // Stops the presence reports (reporting false), removes the microphone producer and releases
    // the local audio; harmless when no microphone is open.
    virtual QFuture<void> disableMic() = 0;
    // Keeps the speaker list; closes the microphone when the list changed and no longer holds
    // the own user while the microphone is produced.
    virtual QFuture<void> syncSpeakerQueue(const QStringList& speakerIds) = 0;
    // Joins or rejoins the media room, as a listener unless a speaker request is pending.
    virtual QFuture<void> join(bool amISpeaker = false, int retryAttempt = 0) = 0;
    virtual void subscribeMediaDevices() = 0;
    // Brings the media connection in line with the speaker list: a speaker gets a microphone (or
    // a join as speaker), a non-speaker loses it and listens when there are speakers.
    virtual QFuture<void> ensureSpeakerMediaState(bool isSpeaker, bool hasSpeakers) = 0;
    // Pauses (resumes) the own microphone producer on the server for the room's mute of this
    // speaker; unmuting without a producer starts the microphone.
    virtual QFuture<void> muteMic() = 0;
    virtual QFuture<void> unmuteMic() = 0;
    // The own microphone producer exists and is paused.
    virtual bool isMicPaused() const = 0;
    virtual QFuture<void> disableSpeaker() = 0;
    virtual QFuture<void> enableSpeaker(bool forceAudioRoute = false) = 0;
    virtual QFuture<void> disableConsumer(const QString& displayName) = 0;
    virtual QFuture<void> enableConsumer(const QString& displayName) = 0;

    // The own camera, driven by the room's camera controller.
    // A camera produce was started and not released.
    virtual bool isCameraBroadcasting() const = 0;
    // Opens the camera (the given device, else the front one) and produces it; the producer's id,
    // or an empty text when the camera could not be started.
    virtual QFuture<QString> enableCamera(const QString& deviceId = {}) = 0;
    virtual QFuture<void> disableCamera() = 0;
    // Switches the captured camera to the next one; failures are ignored.
    virtual QFuture<void> switchCamera() = 0;
    // A paused camera stays produced but its track sends black; the pause outlives a rejoin and a
    // camera switch and ends when the camera is stopped.
    virtual void setCameraPaused(bool paused) = 0;
    virtual bool isCameraPaused() const = 0;
    // The preview of the own camera, or null while no camera is captured.
    virtual webrtc::VideoRenderer* localRenderer() const = 0;

    // The room's remote participants with their consumers and video renderers.
    virtual PeersBloc* peersBloc() const = 0;

signals:
    // The own camera was produced again after the media client rejoined: the room's camera
    // controller announces the new producer ("camera-start").
    void cameraReproduced(const QString& producerId);
    // The own camera's preview (localRenderer) came or went.
    void localRendererChanged();
    // The own microphone producer came, went, paused or resumed (hasActiveMicProducer and
    // isMicPaused already answer with the new state). It may also come for the other producers.
    void micProducerChanged();
    // The client stopped rejoining its media room after it was lost again and again: nothing of
    // it is heard until the next join.
    void mediaRoomGivenUp();

protected:
    // Calls the presence callback, if any; an error inside it is logged and goes no further.
    void reportMicPresence(bool active);

private:
    QString m_userId;
    MicPresenceCallback m_micPresence;
};
