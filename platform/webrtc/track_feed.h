#pragma once
// The media of one track as it flows on GStreamer's threads: raw buffers fanned out to senders
// and players, pictures kept for renderers, the audio level, and notices to the track object.
// Internal to the engine's classes.

#include <gst/gst.h>

#include <QtCore/QByteArray>
#include <QtGui/QImage>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace webrtc {

// The raw formats every track carries between its source and its users.
inline constexpr const char* kRawAudioCaps =
    "audio/x-raw,format=S16LE,rate=48000,channels=1,layout=interleaved";
inline constexpr const char* kRawVideoFormat = "I420";

class TrackFeed {
public:
    // Called on a streaming thread with one raw buffer (audio S16LE 48 kHz mono, video I420
    // with its caps); the callee takes its own reference when it keeps the buffer.
    using Sink = std::function<void(GstBuffer* buffer, GstCaps* caps)>;

    struct Notices {
        std::function<void()> media;                   // first media, and after a mute
        std::function<void()> frame;                   // a new picture
        std::function<void(QByteArray)> samples;       // tapped PCM
    };

    explicit TrackFeed(QString kind) : m_kind(std::move(kind)) {}

    QString kind() const { return m_kind; }

    int addSink(Sink sink);
    void removeSink(int id);

    // From sources and decoders, on their streaming threads.
    void pushRaw(GstSample* sample);
    void pushPicture(GstSample* sample);               // BGRx pictures for renderers

    void setNotices(Notices notices);

    // Feeds an appsink's samples into the feed (raw media, or BGRx pictures); the appsink holds
    // the feed for as long as it can call into it.
    static void attachAppSink(GstElement* appsink, std::shared_ptr<TrackFeed> feed, bool pictures);

    std::atomic<bool> enabled{true};
    std::atomic<bool> tapEnabled{false};
    std::atomic<double> volume{1.0};

    double level() const { return m_level.load(); }
    QImage lastFrame() const;
    // The track took the last picture notice: the next picture sends a new one, whether or not
    // anyone read the picture the taken notice was about.
    void frameNoticeTaken() { m_framePending.store(false); }
    quint64 frameCount() const { return m_frames.load(); }

private:
    QString m_kind;
    mutable std::mutex m_mutex;
    QMap<int, Sink> m_sinks;
    int m_nextId = 1;
    Notices m_notices;
    QImage m_frame;
    std::atomic<quint64> m_frames{0};
    std::atomic<double> m_level{0.0};
    std::atomic<bool> m_sawMedia{false};
    std::atomic<bool> m_framePending{false};
};

} // namespace webrtc
