#include "audio_output.h"
#include "gst_support.h"
#include "local_capture.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <algorithm>

namespace webrtc {

namespace {

constexpr int kSinkBufferUs = 50000;
constexpr int kSinkRequestUs = 10000;
constexpr qint64 kSinkQueueNs = 60000000;
constexpr qsizetype kMaxCapturedBytes = 48000 * 2 * 30;
constexpr int kHoldAfterQuietMs = 5000;

} // namespace

AudioOutput::AudioOutput(MediaSettings::Sinks sinks)
    : m_sinks(sinks)
{
    m_holdTimer.setSingleShot(true);
    QObject::connect(&m_holdTimer, &QTimer::timeout, [this] { holdWhileSilent(true); });
    if (!isFake()) {
        QString error;
        if (!build({}, &error))
            g_warning("audio output unavailable: %s", qPrintable(error));
    }
}

AudioOutput::~AudioOutput()
{
    for (Input& input : m_inputs)
        removeInput(input);
    m_inputs.clear();
    gst::disposePipeline(m_pipeline);
}

bool AudioOutput::build(const QString& deviceId, QString* error)
{
    m_probe = gst::hasElement("webrtcechoprobe");
    // The sound server's own buffer is the sink's buffer-time (200 ms by default), all of it heard
    // as delay after the jitter buffer; speech wants it short, with 10 ms requests.
    const bool capture = m_sinks == MediaSettings::Sinks::Capture;
    // The capture sink keeps time like a device: unpaced, the mixer's catch-up silence (and every
    // buffer behind the clock) would be taken for what was played, ahead of the voices themselves.
    // Not waiting for a first buffer to preroll (async=false), the playback is running with its
    // clock and base time before any voice is added: a voice added to a playback still starting
    // took its first buffers without timestamps, and now and then the mix never took another.
    // The sound server is written in order as it asks (sync=false), behind a queue that drops the
    // oldest: when the server stalls (a stream starting, a device waking), the mix keeps the
    // clock's time and what it made meanwhile is dropped, instead of every later voice being
    // played the stall's length late.
    //
    // The sound server's stream never runs dry: a silent live input keeps the mix running between
    // voices, and its silence reaches the server as sound rather than as gaps (see playGaps).
    // A stream that ran dry between turns was restarted by the server with the next voice
    // 250-300 ms late (half of the later turns, measured at a PipeWire sink's monitor). After a
    // while without any voice the playback pauses instead, which holds the stream rather than
    // starving it and costs nothing while the room is quiet (see holdWhileSilent).
    const QString sink = capture
        ? QStringLiteral("appsink name=capture sync=true async=false max-lateness=100000000")
        : QStringLiteral("queue name=toserver max-size-time=%1 max-size-buffers=0 max-size-bytes=0 leaky=downstream ! "
                         "pulsesink async=false sync=false buffer-time=%2 latency-time=%3")
                  .arg(kSinkQueueNs).arg(kSinkBufferUs).arg(kSinkRequestUs)
            + (deviceId.isEmpty() ? QString() : QStringLiteral(" device=") + quoteForLaunch(deviceId))
            + QStringLiteral(" audiotestsrc is-live=true wave=silence samplesperbuffer=480 ! ")
            + QLatin1String(kRawAudioCaps) + QStringLiteral(" ! mix.");
    // The mix starts at the first voice, not at the pipeline's start: from zero it would first
    // make up all the silence since the program began, and the voice arrives behind it.
    const QString description = QStringLiteral("audiomixer name=mix latency=20000000 start-time-selection=first ! audioconvert ! audioresample ! ")
        + QLatin1String(kRawAudioCaps) + (m_probe ? QStringLiteral(" ! webrtcechoprobe name=") + QLatin1String(kEchoProbeName) : QString())
        + QStringLiteral(" ! ") + sink;
    QString parseError;
    GstElement* pipeline = gst::parsePipeline(description, &parseError);
    if (!pipeline) {
        m_probe = false;
        if (error)
            *error = parseError;
        return false;
    }
    if (capture) {
        GstElement* appsink = gst_bin_get_by_name(GST_BIN(pipeline), "capture");
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = [](GstAppSink* sink, gpointer data) {
            auto* self = static_cast<AudioOutput*>(data);
            GstSample* sample = gst_app_sink_pull_sample(sink);
            if (!sample)
                return GST_FLOW_OK;
            GstMapInfo map;
            GstBuffer* buffer = gst_sample_get_buffer(sample);
            if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                std::lock_guard lock(self->m_capturedMutex);
                self->m_captured.append(reinterpret_cast<const char*>(map.data), qsizetype(map.size));
                if (self->m_captured.size() > kMaxCapturedBytes)
                    self->m_captured.remove(0, self->m_captured.size() - kMaxCapturedBytes);
                gst_buffer_unmap(buffer, &map);
            }
            gst_sample_unref(sample);
            return GST_FLOW_OK;
        };
        gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, this, nullptr);
        gst_object_unref(appsink);
    }
    if (!capture) {
        GstElement* toServer = gst_bin_get_by_name(GST_BIN(pipeline), "toserver");
        GstPad* pad = gst_element_get_static_pad(toServer, "sink");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &AudioOutput::playGaps, nullptr, nullptr);
        gst_object_unref(pad);
        gst_object_unref(toServer);
    }
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        gst::disposePipeline(pipeline);
        m_probe = false;
        if (error)
            *error = QStringLiteral("the audio device could not be opened");
        return false;
    }
    m_pipeline = pipeline;
    m_mixer = gst_bin_get_by_name(GST_BIN(pipeline), "mix");
    gst_object_unref(m_mixer);   // the pipeline keeps it
    holdWhileSilent(true);
    return true;
}

GstPadProbeReturn AudioOutput::playGaps(GstPad*, GstPadProbeInfo* info, gpointer)
{
    // The mix fills a gap buffer with silence before it marks it: unmarked, it is played as such.
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (buffer && GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_GAP)) {
        buffer = gst_buffer_make_writable(buffer);
        GST_BUFFER_FLAG_UNSET(buffer, GST_BUFFER_FLAG_GAP);
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
    }
    return GST_PAD_PROBE_OK;
}

void AudioOutput::holdWhileSilent(bool now)
{
    // The capture sink is read as a device's time: it keeps running.
    if (!m_pipeline || m_sinks != MediaSettings::Sinks::System)
        return;
    if (!m_inputs.isEmpty()) {
        m_holdTimer.stop();
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    } else if (now) {
        m_holdTimer.stop();
        gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
    } else if (!m_holdTimer.isActive()) {
        // Turns follow each other on a running stream; only a quiet room pauses it.
        m_holdTimer.start(kHoldAfterQuietMs);
    }
}

void AudioOutput::attach(const std::shared_ptr<TrackFeed>& feed)
{
    if (!m_pipeline || !feed)
        return;
    // Inputs whose feed is gone without a detach are dropped: a new feed at the same address
    // would otherwise be taken for one that plays already, and never be heard.
    for (auto it = m_inputs.begin(); it != m_inputs.end();) {
        if (it->feed.expired()) {
            removeInput(*it);
            it = m_inputs.erase(it);
        } else {
            ++it;
        }
    }
    if (m_inputs.contains(feed.get()))
        return;
    Input input;
    input.feed = feed;
    input.appsrc = gst_element_factory_make("appsrc", nullptr);
    input.queue = gst_element_factory_make("queue", nullptr);
    GstCaps* caps = gst_caps_from_string(kRawAudioCaps);
    g_object_set(input.appsrc, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", TRUE, "caps", caps,
                 "max-bytes", guint64(48000 * 2), "block", FALSE, nullptr);
    gst_caps_unref(caps);
    g_object_set(input.queue, "max-size-time", guint64(200 * GST_MSECOND), "leaky", 2, nullptr);
    gst_bin_add_many(GST_BIN(m_pipeline), input.appsrc, input.queue, nullptr);
    gst_element_link(input.appsrc, input.queue);
    input.mixerPad = gst_element_request_pad_simple(m_mixer, "sink_%u");
    GstPad* queueSrc = gst_element_get_static_pad(input.queue, "src");
    gst_pad_link(queueSrc, input.mixerPad);
    gst_object_unref(queueSrc);
    gst_element_sync_state_with_parent(input.queue);
    gst_element_sync_state_with_parent(input.appsrc);

    GstElement* appsrc = input.appsrc;
    std::weak_ptr<TrackFeed> weak = feed;
    input.sinkId = feed->addSink([appsrc, weak](GstBuffer* buffer, GstCaps*) {
        const auto f = weak.lock();
        const double volume = f ? f->volume.load() : 1.0;
        GstBuffer* out = gst_buffer_copy_deep(buffer);
        GST_BUFFER_PTS(out) = GST_CLOCK_TIME_NONE;
        GST_BUFFER_DTS(out) = GST_CLOCK_TIME_NONE;
        if (volume < 0.999) {
            GstMapInfo map;
            if (gst_buffer_map(out, &map, GST_MAP_WRITE)) {
                auto* pcm = reinterpret_cast<qint16*>(map.data);
                for (gsize i = 0; i < map.size / 2; ++i)
                    pcm[i] = qint16(pcm[i] * volume);
                gst_buffer_unmap(out, &map);
            }
        }
        gst_app_src_push_buffer(GST_APP_SRC(appsrc), out);
    });
    m_inputs.insert(feed.get(), input);
    holdWhileSilent();
}

void AudioOutput::removeInput(Input& input)
{
    if (const auto feed = input.feed.lock())
        feed->removeSink(input.sinkId);
    gst_element_set_state(input.appsrc, GST_STATE_NULL);
    gst_element_set_state(input.queue, GST_STATE_NULL);
    gst_bin_remove_many(GST_BIN(m_pipeline), input.appsrc, input.queue, nullptr);
    gst_element_release_request_pad(m_mixer, input.mixerPad);
    gst_object_unref(input.mixerPad);
}

void AudioOutput::detach(const TrackFeed* feed)
{
    auto it = m_inputs.find(feed);
    if (it == m_inputs.end())
        return;
    removeInput(*it);
    m_inputs.erase(it);
    holdWhileSilent();
}

bool AudioOutput::selectDevice(const QString& deviceId, QString* error)
{
    const QString id = deviceId == QLatin1String("default") ? QString() : deviceId;
    if (isFake()) {
        m_deviceId = id;
        return true;
    }
    // Rebuilding for the device in use would only cut what plays.
    if (id == m_deviceId && m_pipeline)
        return true;
    // Rebuild the playback with the new device and move every playing track over.
    QList<std::shared_ptr<TrackFeed>> feeds;
    for (Input& input : m_inputs) {
        if (auto f = input.feed.lock())
            feeds << f;
        removeInput(input);
    }
    m_inputs.clear();
    gst::disposePipeline(std::exchange(m_pipeline, nullptr));
    m_mixer = nullptr;
    const bool ok = build(id, error);
    if (!ok)
        build(m_deviceId, nullptr);
    else
        m_deviceId = id;
    for (const auto& f : feeds)
        attach(f);
    return ok;
}

QByteArray AudioOutput::takeCaptured()
{
    std::lock_guard lock(m_capturedMutex);
    return std::exchange(m_captured, QByteArray());
}

} // namespace webrtc
