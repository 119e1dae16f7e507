#pragma once
// The one playback pipeline for all remote audio: every remote track is mixed (at its own
// volume) into the chosen output device, through the echo probe that microphone echo
// cancellation listens to. With fake sinks nothing is played; with capture sinks the mixed output
// is kept for tests instead of played. Internal.

#include "media_settings.h"
#include "track_feed.h"

#include <gst/gst.h>

#include <QtCore/QHash>
#include <QtCore/QTimer>
#include <QtCore/QString>

#include <memory>
#include <mutex>

namespace webrtc {

// The far-end probe's name: microphone processing finds it by name, and a rebuilt output (another
// device) must be found under the same one.
inline constexpr const char* kEchoProbeName = "morvexechoprobe";

class AudioOutput {
public:
    // Fake: no playback at all; Capture: into takeCaptured(); System: the system's sound server.
    explicit AudioOutput(MediaSettings::Sinks sinks);
    ~AudioOutput();

    bool isFake() const { return m_sinks == MediaSettings::Sinks::Fake; }
    // Whether a far-end probe for echo cancellation runs.
    bool hasEchoProbe() const { return m_probe; }

    // Plays the track's feed until detached (or the output goes).
    void attach(const std::shared_ptr<TrackFeed>& feed);
    void detach(const TrackFeed* feed);
    // The voices attached now.
    qsizetype inputCount() const { return m_inputs.size(); }

    // Empty or "default": the system's default device. The device in use again changes nothing.
    bool selectDevice(const QString& deviceId, QString* error);
    QString deviceId() const { return m_deviceId; }

    // Capture sinks: the PCM played since the last call (S16LE 48 kHz mono).
    QByteArray takeCaptured();

private:
    struct Input {
        std::weak_ptr<TrackFeed> feed;
        int sinkId = 0;
        GstElement* appsrc = nullptr;
        GstElement* queue = nullptr;
        GstPad* mixerPad = nullptr;
    };
    bool build(const QString& deviceId, QString* error);
    void removeInput(Input& input);
    // System sinks: playing while a voice is attached, paused once none has been for a while
    // (at once with `now`).
    void holdWhileSilent(bool now = false);
    static GstPadProbeReturn playGaps(GstPad* pad, GstPadProbeInfo* info, gpointer data);

    MediaSettings::Sinks m_sinks = MediaSettings::Sinks::Fake;
    bool m_probe = false;
    QString m_deviceId;
    GstElement* m_pipeline = nullptr;
    GstElement* m_mixer = nullptr;
    QHash<const TrackFeed*, Input> m_inputs;
    QTimer m_holdTimer;
    std::mutex m_capturedMutex;
    QByteArray m_captured;
};

} // namespace webrtc
