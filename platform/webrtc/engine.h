#pragma once
// The process-wide WebRTC engine over GStreamer: initialises GStreamer once, captures user media,
// lists devices and tells of their changes, chooses the audio output for all remote playback and
// switches cameras. GStreamer runs on its own threads; every result and signal is delivered on
// the thread that owns the engine (the UI thread).
//
// Use from the UI thread only. Remote volume lives on the track (MediaStreamTrack::setVolume).

#include "media_settings.h"
#include "webrtc_types.h"

#include <QtCore/QFuture>
#include <QtCore/QObject>

#include <functional>
#include <memory>

namespace webrtc {

class MediaStream;
class MediaStreamTrack;
class AudioOutput;
class DeviceWatcher;

class Engine : public QObject {
    Q_OBJECT
public:
    // The one engine, made on first use with MediaSettings::fromEnvironment().
    static Engine& instance();

    // Initialises GStreamer; false (with the reason) when it or a required plugin is missing.
    static bool initialize(QString* error = nullptr);

    const MediaSettings& settings() const { return m_settings; }
    // Applies to media captured afterwards and to the audio output at once.
    void setSettings(const MediaSettings& settings);

    // A stream with one track per requested kind, or the reason none could be made.
    QFuture<Result<std::shared_ptr<MediaStream>>> getUserMedia(const MediaConstraints& constraints);

    // The machine's devices now. With test sources a generated microphone and camera are listed.
    QFuture<QList<MediaDeviceInfo>> enumerateDevices();
    // Called (on the UI thread) whenever a device comes or goes. A new listener replaces the old
    // one; an empty function removes it.
    void setDeviceChangeListener(std::function<void()> listener);

    // The output for all remote playback; empty or "default" is the system's default.
    Status selectAudioOutput(const QString& deviceId);
    QString audioOutputDeviceId() const;
    // With capture sinks: what the output played since the last call, as S16LE 48 kHz mono
    // (at most the last 30 s); empty with other sinks.
    QByteArray takePlayedAudio();

    // Moves a local camera track to another camera (empty: the next one). The track keeps its
    // id; senders and renderers fed by it go on with the new picture.
    QFuture<Status> switchCamera(const std::shared_ptr<MediaStreamTrack>& track,
                                 const QString& deviceId = {});

    // What this machine's GStreamer can encode and decode (Opus always; VP8; H.264 when an
    // encoder or a decoder is present).
    QList<CodecCapability> codecCapabilities() const;
    // RTP header extensions the engine writes and reads.
    QList<RtpHeaderExtension> headerExtensions() const;

    // Shared playback of every remote audio track (internal to the engine's classes).
    AudioOutput* audioOutput() const { return m_output.get(); }

private:
    Engine();
    ~Engine() override;

    MediaSettings m_settings;
    std::unique_ptr<AudioOutput> m_output;
    DeviceWatcher* m_watcher = nullptr;
    std::function<void()> m_deviceListener;
};

} // namespace webrtc
