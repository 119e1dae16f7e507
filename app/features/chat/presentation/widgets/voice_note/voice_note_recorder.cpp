/*
 * Builds a GStreamer pipeline from a text description and runs it from the microphone to an MP4
 * file. start() keeps the pipeline only if it reaches playing; stop() sends an end-of-stream event
 * and lets a timer poll the bus until the stream has ended, failed or run out of time. finish()
 * then releases the pipeline through abandon() and hands the path to the waiting callback.
 * m_pipeline being non-null is what counts as recording, and a non-empty m_done marks a stop under
 * way.
 */
#include "voice_note_recorder.h"

#include "media_settings.h"

#include <QtCore/QFile>

#include <gst/gst.h>

namespace {

constexpr int kPollMs = 20;
// A stream that does not end within this is cut off; the file may then be unreadable.
constexpr int kEndWaitMs = 4000;

// Makes a value safe to embed in the pipeline text, where spaces and quotes have a meaning.
// Backslashes are doubled first; the other way round, those added before the quotes would be
// doubled too. For example a"b becomes "a\"b".
QString quoted(const QString& value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

VoiceNoteRecorder::VoiceNoteRecorder(QObject* parent) : QObject(parent)
{
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &VoiceNoteRecorder::poll);
}

// Releases a running pipeline, but a callback still waiting in m_done is not run.
VoiceNoteRecorder::~VoiceNoteRecorder() { abandon(); }

QString VoiceNoteRecorder::sourceFor(const QString& deviceId)
{
    const webrtc::MediaSettings settings = webrtc::MediaSettings::fromEnvironment();
    if (settings.sources == webrtc::MediaSettings::Sources::Test)
        return QStringLiteral("audiotestsrc is-live=true wave=sine volume=0.4 freq=") + QString::number(settings.testToneHz);
    return deviceId.isEmpty() ? QStringLiteral("pulsesrc") : QStringLiteral("pulsesrc device=") + quoted(deviceId);
}

// Tries the encoders in order of preference and takes the first one installed. GStreamer must be
// initialised before its registry can be asked, so this is also where start() gets it initialised.
QString VoiceNoteRecorder::encoderName()
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    for (const char* name : {"avenc_aac", "voaacenc", "fdkaacenc"}) {
        if (GstElementFactory* factory = gst_element_factory_find(name)) {
            // The lookup returns a reference of its own, which must be given back; only the name
            // is needed.
            gst_object_unref(factory);
            return QString::fromLatin1(name);
        }
    }
    return {};
}

bool VoiceNoteRecorder::start(const QString& path, const QString& source)
{
    // One recorder drives one pipeline, so a recording still running is cut off before the new one
    // begins.
    abandon();
    const QString encoder = encoderName();
    if (encoder.isEmpty()) {
        m_error = QStringLiteral("no AAC encoder is installed");
        return false;
    }
    QFile::remove(path);
    {
        // Owner-only from the start: the file sink keeps the mode of a file it finds.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            m_error = path + QStringLiteral(": ") + file.errorString();
            return false;
        }
    }
    // The audio is converted and resampled to the fixed rate and channel count before it is
    // encoded; the queue lets capture run in a thread apart from the encoding. The path is quoted
    // because it may contain spaces.
    const QString description =
        QStringLiteral("%1 ! queue ! audioconvert ! audioresample ! audio/x-raw,rate=%2,channels=%3 ! %4 bitrate=%5 "
                       "! aacparse ! mp4mux ! filesink location=%6")
            .arg(source)
            .arg(kSampleRate)
            .arg(kChannels)
            .arg(encoder)
            .arg(kBitrate)
            .arg(quoted(path));
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    // The parser can return a pipeline together with an error. That counts as a failure too, so
    // both are freed, and the empty file made above is removed.
    if (!pipeline || error) {
        m_error = QStringLiteral("could not make the recorder: ") + QString::fromUtf8(error ? error->message : "unknown");
        if (error)
            g_error_free(error);
        if (pipeline)
            gst_object_unref(pipeline);
        QFile::remove(path);
        return false;
    }
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        m_error = QStringLiteral("the microphone could not be opened");
        // GStreamer requires an element to be in the NULL state before its last reference is
        // dropped.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        QFile::remove(path);
        return false;
    }
    m_pipeline = pipeline;
    m_path = path;
    m_error.clear();
    return true;
}

void VoiceNoteRecorder::stop(std::function<void(const QString& path)> done)
{
    if (!m_pipeline) {
        // Even with nothing to stop, the answer waits for the next event-loop turn, so callers can
        // rely on stop() returning before done runs.
        QTimer::singleShot(0, this, [done = std::move(done)] {
            if (done)
                done(QString());
        });
        return;
    }
    if (m_done) {
        // Already stopping: the later caller hears of the same file.
        auto first = std::move(m_done);
        m_done = [first = std::move(first), done = std::move(done)](const QString& path) {
            first(path);
            if (done)
                done(path);
        };
        return;
    }
    m_done = std::move(done);
    m_waitedMs = 0;
    // The end-of-stream event travels through the encoder and the muxer, which lets mp4mux
    // complete the container. Shutting the pipeline down directly would leave the file unfinished.
    gst_element_send_event(static_cast<GstElement*>(m_pipeline), gst_event_new_eos());
    m_poll.start();
}

void VoiceNoteRecorder::poll()
{
    auto* pipeline = static_cast<GstElement*>(m_pipeline);
    GstBus* bus = gst_element_get_bus(pipeline);
    bool ended = false;
    // Takes what is queued without blocking. Messages of other types are dropped, and an error
    // ends the wait just as the end of the stream does, with its text kept in m_error.
    while (GstMessage* message = gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            m_error = QString::fromUtf8(error ? error->message : "recording failed");
            if (error)
                g_error_free(error);
        }
        gst_message_unref(message);
        ended = true;
    }
    gst_object_unref(bus);
    // Counts nominal timer intervals, not measured time: at 20 ms a step, the limit of 4000 ms is
    // reached on poll 200.
    m_waitedMs += kPollMs;
    if (ended || m_waitedMs >= kEndWaitMs)
        finish();
}

void VoiceNoteRecorder::finish()
{
    m_poll.stop();
    // The pipeline is released before the callback runs, so the file is closed by then. The path
    // is handed over after an error or a timeout as well.
    const QString path = abandon();
    // The callback is moved out of the member first, so it may itself start and stop a new
    // recording.
    auto done = std::exchange(m_done, nullptr);
    if (done)
        done(path);
}

QString VoiceNoteRecorder::abandon()
{
    m_poll.stop();
    if (m_pipeline) {
        auto* pipeline = static_cast<GstElement*>(m_pipeline);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        m_pipeline = nullptr;
    }
    // Handing the path out also clears it, so a second call returns an empty string. The file
    // itself is left on disk for the caller to keep or delete.
    return std::exchange(m_path, QString());
}
