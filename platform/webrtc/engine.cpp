#include "engine.h"
#include "audio_output.h"
#include "device_watcher.h"
#include "gst_support.h"
#include "local_capture.h"
#include "media_stream.h"
#include "track_feed.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QtCore/QThreadPool>

namespace webrtc {

namespace {

using gst::ready;

const QList<MediaDeviceInfo> kTestDevices = {
    {QStringLiteral("test-microphone"), QStringLiteral("test"), QStringLiteral("audioinput"), QStringLiteral("Test tone")},
    {QStringLiteral("test-camera"), QStringLiteral("test"), QStringLiteral("videoinput"), QStringLiteral("Test camera")},
    {QStringLiteral("test-speaker"), QStringLiteral("test"), QStringLiteral("audiooutput"), QStringLiteral("Silent output")},
};

// A failing capture device ends its track, on the UI thread.
std::function<void(QString)> endTrackOnError(MediaStreamTrack* track)
{
    QPointer<MediaStreamTrack> guard = track;
    return [guard](QString text) {
        QMetaObject::invokeMethod(&Engine::instance(), [guard, text] {
            if (guard) {
                g_warning("capture failed: %s", qPrintable(text));
                guard->stop();
            }
        }, Qt::QueuedConnection);
    };
}

// GStreamer makes one DTLS certificate per process, when the first DTLS element is made: an RSA
// key that takes about half a second. Left alone, that happens inside the first connection, so
// the first "talk" of a run is heard that much later; made here, off the UI thread, it is ready.
void warmDtlsCertificate()
{
    QThreadPool::globalInstance()->start([] {
        if (GstElement* dtls = gst_element_factory_make("dtlsdec", nullptr))
            gst_object_unref(dtls);
    });
}

} // namespace

bool Engine::initialize(QString* error)
{
    return gst::ensureInitialized(error);
}

Engine& Engine::instance()
{
    static Engine* engine = new Engine;   // lives for the whole run, like GStreamer itself
    return *engine;
}

Engine::Engine()
    : m_settings(MediaSettings::fromEnvironment())
{
    QString error;
    if (!initialize(&error))
        g_warning("%s", qPrintable(error));
    else
        warmDtlsCertificate();
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
    m_output = std::make_unique<AudioOutput>(m_settings.sinks);
    m_watcher = new DeviceWatcher(this);
    connect(m_watcher, &DeviceWatcher::changed, this, [this] {
        if (m_deviceListener)
            m_deviceListener();
    });
}

Engine::~Engine() = default;

void Engine::setSettings(const MediaSettings& settings)
{
    const bool sinksChanged = settings.sinks != m_settings.sinks;
    m_settings = settings;
    if (sinksChanged)
        m_output = std::make_unique<AudioOutput>(m_settings.sinks);
}

QFuture<Result<std::shared_ptr<MediaStream>>> Engine::getUserMedia(const MediaConstraints& constraints)
{
    using R = Result<std::shared_ptr<MediaStream>>;
    QString error;
    if (!initialize(&error))
        return ready(R::failure(error));
    if (!constraints.audio && !constraints.video)
        return ready(R::failure(QStringLiteral("No audio or video was requested")));
    const bool test = m_settings.sources == MediaSettings::Sources::Test;
    auto stream = std::make_shared<MediaStream>();

    const auto startTrack = [&](const QString& kind, const CapturePlan& plan) -> bool {
        auto feed = std::make_shared<TrackFeed>(kind);
        auto track = MediaStreamTrack::create(kind, plan.label, false, plan.settings, feed);
        auto capture = LocalCapture::start(plan, feed, endTrackOnError(track.get()), &error);
        if (!capture)
            return false;
        track->replaceCapture(std::shared_ptr<void>(capture, capture.get()), plan.settings, plan.label);
        stream->addTrack(track);
        return true;
    };

    if (constraints.audio) {
        const AudioConstraints& a = *constraints.audio;
        const QString source = (!test && !a.deviceId.isEmpty()) ? m_watcher->sourceElementFor(a.deviceId) : QString();
        if (!test && !a.deviceId.isEmpty() && source.isEmpty())
            return ready(R::failure(QStringLiteral("Requested device not found")));
        const CapturePlan plan = audioCapturePlan(m_settings, a, source, m_output->hasEchoProbe(),
                                                  gst::hasElement("webrtcdsp"));
        if (!startTrack(QStringLiteral("audio"), plan))
            return ready(R::failure(error));
    }
    if (constraints.video) {
        const VideoConstraints& v = *constraints.video;
        const QString source = (!test && !v.deviceId.isEmpty()) ? m_watcher->sourceElementFor(v.deviceId) : QString();
        if (!test && !v.deviceId.isEmpty() && source.isEmpty()) {
            stream->dispose();
            return ready(R::failure(QStringLiteral("Requested device not found")));
        }
        if (!startTrack(QStringLiteral("video"), videoCapturePlan(m_settings, v, source))) {
            stream->dispose();
            return ready(R::failure(error));
        }
    }
    return ready(R::success(stream));
}

QFuture<QList<MediaDeviceInfo>> Engine::enumerateDevices()
{
    if (m_settings.sources == MediaSettings::Sources::Test)
        return ready(kTestDevices);
    QPointer<DeviceWatcher> watcher = m_watcher;
    // The monitor may wait on the sound server; keep that off the UI thread.
    return QtConcurrent::run([watcher] { return watcher ? watcher->devices() : QList<MediaDeviceInfo>{}; });
}

void Engine::setDeviceChangeListener(std::function<void()> listener)
{
    m_deviceListener = std::move(listener);
}

Status Engine::selectAudioOutput(const QString& deviceId)
{
    QString error;
    if (!m_output->selectDevice(deviceId, &error))
        return Status::failure(QStringLiteral("Could not use the audio output: ") + error);
    return Status::success();
}

QString Engine::audioOutputDeviceId() const
{
    return m_output->deviceId();
}

QByteArray Engine::takePlayedAudio()
{
    return m_output->takeCaptured();
}

QFuture<Status> Engine::switchCamera(const std::shared_ptr<MediaStreamTrack>& track, const QString& deviceId)
{
    if (!track || track->kind() != QLatin1String("video") || track->isRemote())
        return ready(Status::failure(QStringLiteral("Not a local camera track")));
    if (track->readyState() == QLatin1String("ended"))
        return ready(Status::failure(QStringLiteral("The track has ended")));
    const bool test = m_settings.sources == MediaSettings::Sources::Test;
    QString target = deviceId;
    if (target.isEmpty()) {
        // The camera after the current one, round the list.
        QStringList cameras;
        const auto all = test ? kTestDevices : m_watcher->devices();
        for (const auto& d : all)
            if (d.kind == QLatin1String("videoinput"))
                cameras << d.deviceId;
        if (cameras.isEmpty())
            return ready(Status::failure(QStringLiteral("No camera found")));
        const int current = cameras.indexOf(track->settings().value(QStringLiteral("deviceId")).toString());
        target = cameras.at((current + 1) % cameras.size());
    }
    VideoConstraints c;
    const QJsonObject s = track->settings();
    c.width = s.value(QStringLiteral("width")).toInt(1280);
    c.height = s.value(QStringLiteral("height")).toInt(720);
    c.frameRate = s.value(QStringLiteral("frameRate")).toInt(30);
    c.facingMode = s.value(QStringLiteral("facingMode")).toString();
    c.deviceId = target;
    const QString source = test ? QString() : m_watcher->sourceElementFor(target);
    if (!test && source.isEmpty())
        return ready(Status::failure(QStringLiteral("Requested device not found")));
    CapturePlan plan = videoCapturePlan(m_settings, c, source);
    if (test)
        plan.settings.insert(QStringLiteral("deviceId"), target);
    QString error;
    auto capture = LocalCapture::start(plan, track->feed(), endTrackOnError(track.get()), &error);
    if (!capture)
        return ready(Status::failure(error));
    track->replaceCapture(std::shared_ptr<void>(capture, capture.get()), plan.settings, plan.label);
    return ready(Status::success());
}

QList<CodecCapability> Engine::codecCapabilities() const
{
    QList<CodecCapability> out;
    CodecCapability opus;
    opus.mimeType = QStringLiteral("audio/opus");
    opus.clockRate = 48000;
    opus.channels = 2;
    opus.parameters = {{QStringLiteral("minptime"), QStringLiteral("10")}, {QStringLiteral("useinbandfec"), QStringLiteral("1")}};
    opus.rtcpFeedback = {QStringLiteral("transport-cc")};
    opus.canSend = gst::hasElement("opusenc");
    opus.canReceive = gst::hasElement("opusdec");
    out << opus;
    const QStringList videoFeedback = {QStringLiteral("goog-remb"), QStringLiteral("transport-cc"), QStringLiteral("ccm fir"),
                                       QStringLiteral("nack"), QStringLiteral("nack pli")};
    CodecCapability vp8;
    vp8.mimeType = QStringLiteral("video/VP8");
    vp8.clockRate = 90000;
    vp8.rtcpFeedback = videoFeedback;
    vp8.canSend = gst::hasElement("vp8enc");
    vp8.canReceive = gst::hasElement("vp8dec");
    if (vp8.canSend || vp8.canReceive)
        out << vp8;
    CodecCapability h264;
    h264.mimeType = QStringLiteral("video/H264");
    h264.clockRate = 90000;
    h264.parameters = {{QStringLiteral("level-asymmetry-allowed"), QStringLiteral("1")},
                       {QStringLiteral("packetization-mode"), QStringLiteral("1")},
                       {QStringLiteral("profile-level-id"), QStringLiteral("42e01f")}};
    h264.rtcpFeedback = videoFeedback;
    h264.canSend = gst::hasElement("openh264enc") || gst::hasElement("x264enc");
    h264.canReceive = gst::hasElement("avdec_h264") || gst::hasElement("openh264dec");
    if (h264.canSend || h264.canReceive)
        out << h264;
    return out;
}

QList<RtpHeaderExtension> Engine::headerExtensions() const
{
    return {{1, QStringLiteral("urn:ietf:params:rtp-hdrext:sdes:mid")},
            {10, QStringLiteral("urn:ietf:params:rtp-hdrext:ssrc-audio-level")}};
}

} // namespace webrtc
