/*
 * Exercises the WebRTC engine from capture to picture and sound in a single process, with
 * generated media in place of a microphone and camera. The table-driven tests feed plain text and
 * sizes to helper functions; the rest take a stream from the engine, put its tracks on a
 * connection, negotiate it with a second one and look at what comes out. Those tests share the one
 * engine set up in initTestCase, so a test that alters its settings puts them back. Results arrive
 * through futures and signals on the main thread, hence the helpers that keep its event loop
 * turning while they wait. Signal spies are set before the step that is to raise the signal.
 */
#include "data_channel.h"
#include "engine.h"
#include "local_capture.h"
#include "media_stream.h"
#include "media_stream_track.h"
#include "peer_connection.h"
#include "rtp_transceiver.h"
#include "sdp_inspect.h"
#include "stats_mapper.h"
#include "video_renderer.h"
#include "video_view.h"
#include "audio_output.h"
#include "device_watcher.h"

#include "quick_probe.h"
#include "tone_analysis.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QtMath>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace webrtc;

namespace {

constexpr int kLong = 20000;   // generous: ICE, DTLS and the first decoded media on a busy machine

// Blocks the calling thread with no time limit and without running its event loop, unlike await
// below. It therefore suits only a future that can finish without the main thread's events. A
// refusal is logged and becomes a null stream, which callers check before they use it.
std::shared_ptr<MediaStream> takeStream(QFuture<Result<std::shared_ptr<MediaStream>>> future)
{
    future.waitForFinished();
    const auto result = future.result();
    if (!result.ok())
        qWarning("getUserMedia failed: %s", qPrintable(result.error));
    return result.ok() ? *result.value : nullptr;
}

// Waits while the main thread goes on delivering events, so a future whose completion depends on
// queued signals can still finish. On a timeout the caller gets a default-built T, which looks the
// same as a real result of that value; a caller that must tell them apart keeps its own copy of
// the future and asks isFinished, as devicesWithoutHardware does.
template <typename T>
T await(QFuture<T> future, int timeoutMs = kLong)
{
    QElapsedTimer timer;
    timer.start();
    // The 20 ms bounds one round of event handling, so that a steady flow of events cannot keep
    // the loop from looking at the clock.
    while (!future.isFinished() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!future.isFinished())
        return T{};
    return future.result();
}

// Offer and answer between a and b with no candidates exchanged: negotiated, never connected.
QString negotiateWithoutCandidates(PeerConnection& a, PeerConnection& b)
{
    // The steps follow the offer and answer order: the offerer's local side, the answerer's remote
    // side, then the answer the other way round. The first failing step ends the run and its error
    // text is returned; an empty string means success.
    const auto offer = await(a.createOffer());
    if (!offer.ok())
        return offer.error;
    Status step = await(a.setLocalDescription(*offer.value));
    // The second half runs only if the first went well, so step holds the error of the earliest
    // failure when it is checked below.
    if (step.ok())
        step = await(b.setRemoteDescription(*offer.value));
    if (!step.ok())
        return step.error;
    const auto answer = await(b.createAnswer());
    if (!answer.ok())
        return answer.error;
    step = await(b.setLocalDescription(*answer.value));
    if (step.ok())
        step = await(a.setRemoteDescription(*answer.value));
    return step.ok() ? QString() : step.error;
}

// Two connections in one process, offer from A and answer from B, candidates trickled across.
struct Loopback {
    // Shared by both ends; the constructor fills it before it makes the connections from it.
    RtcConfiguration config;
    std::unique_ptr<PeerConnection> a;
    std::unique_ptr<PeerConnection> b;

    Loopback()
    {
        // Both ends are given just the loopback address, so the test does not hang on the network
        // the machine happens to have.
        config.allowedLocalAddresses = {QStringLiteral("127.0.0.1")};
        a = std::make_unique<PeerConnection>(config);
        b = std::make_unique<PeerConnection>(config);
        // Wired crosswise before anything is negotiated, so that a candidate raised as soon as a
        // local description is set already has somewhere to go. The signals go straight from one
        // connection to the other and negotiate does not handle candidates at all.
        QObject::connect(a.get(), &PeerConnection::iceCandidate, b.get(), &PeerConnection::addIceCandidate);
        QObject::connect(b.get(), &PeerConnection::iceCandidate, a.get(), &PeerConnection::addIceCandidate);
    }

    // Empty on success, else what failed.
    QString negotiate(const std::function<void(SessionDescription&)>& editAnswer = {})
    {
        // Can be called again on the same pair after a track is added, which makes it a
        // renegotiation. The error text starts with the step that failed, since the same cause may
        // show up on either end.
        const auto offer = await(a->createOffer());
        if (!offer.ok())
            return QStringLiteral("offer: ") + offer.error;
        Status s = await(a->setLocalDescription(*offer.value));
        if (!s.ok())
            return QStringLiteral("A local: ") + s.error;
        // A sender's mid is known from the local offer on, before any answer.
        for (RtpTransceiver* t : a->transceivers()) {
            // The mid must also stand in the offer's text: a transceiver with a mid of its own
            // that the far side was not told of could not be matched there.
            if (t->mid().isEmpty() || !offer.value->sdp.contains(QStringLiteral("a=mid:") + t->mid()))
                return QStringLiteral("no mid after the local offer");
        }
        s = await(b->setRemoteDescription(*offer.value));
        if (!s.ok())
            return QStringLiteral("B remote: ") + s.error;
        auto answer = await(b->createAnswer());
        if (!answer.ok())
            return QStringLiteral("answer: ") + answer.error;
        s = await(b->setLocalDescription(*answer.value));
        if (!s.ok())
            return QStringLiteral("B local: ") + s.error;
        // A copy is edited, after B has taken its own answer as its local description. B thus
        // keeps what it made, and only A sees the change, as if the far side had asked for
        // something else.
        SessionDescription forA = *answer.value;
        if (editAnswer)
            editAnswer(forA);
        s = await(a->setRemoteDescription(forA));
        if (!s.ok())
            return QStringLiteral("A remote: ") + s.error;
        return {};
    }
};

// Sample with traps for a simple reader: a codec ahead of Opus in the audio section, a space after
// a semicolon in the Opus fmtp, a video payload type without an fmtp line, and a retransmission
// stream tied to its video stream by an FID group. The expected values in sdpInspection are read
// off this text, so a change here needs one there.
const char* kSdp =
    "v=0\r\n"
    "o=- 1 2 IN IP4 127.0.0.1\r\n"
    "s=-\r\n"
    "t=0 0\r\n"
    "a=group:BUNDLE 0 1\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 100 111\r\n"
    "a=mid:0\r\n"
    "a=rtpmap:100 PCMU/8000\r\n"
    "a=rtpmap:111 opus/48000/2\r\n"
    "a=fmtp:111 minptime=10;useinbandfec=1; usedtx=1;maxaveragebitrate=16000\r\n"
    "a=ssrc:1111 cname:x\r\n"
    "m=video 9 UDP/TLS/RTP/SAVPF 96 97\r\n"
    "a=mid:1\r\n"
    "a=rtpmap:96 VP8/90000\r\n"
    "a=rtpmap:97 rtx/90000\r\n"
    "a=fmtp:97 apt=96\r\n"
    "a=ssrc-group:FID 2222 3333\r\n"
    "a=ssrc:2222 cname:x\r\n"
    "a=ssrc:3333 cname:x\r\n";

} // namespace

// Qt Test runs the private slots in the order they are declared and pairs a slot ending in _data
// with the test of the same name, running the test once for each row. The order puts the helpers
// that need no connection first, then capture alone, then whole connections, so that the first
// failure points at the lowest layer that is broken.
class TestWebRtc : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot before the tests, and a failure in it keeps them from running.
    void initTestCase();

    void sdpInspection_data();
    void sdpInspection();
    void constraintsFromJson_data();
    void constraintsFromJson();
    void capturePlans();
    void coverCrop_data();
    void coverCrop();
    void statsNames();
    void deviceDescriptions_data();
    void deviceDescriptions();

    void userMediaFromTestSources();
    void devicesWithoutHardware();
    void cameraSwitchKeepsTheTrack();
    void pictureNoticesGoOnUnread();

    void opusToneCrossesLoopback();
    void voiceAddedLateToTheOutputPlaysAtOnce();
    void opusSenderFollowsNegotiatedBitrate_data();
    void opusSenderFollowsNegotiatedBitrate();
    void secondTrackAddedByRenegotiation();
    void videoReachesRenderer_data();
    void videoReachesRenderer();
    void negotiatedDataChannelCarriesMessages();
    void refusedInput();
    void closeWhileSendingUnconnected();
    void codecChangeWhileHeldUnconnected_data();
    void codecChangeWhileHeldUnconnected();
};

// Each row is one device as the system might list it, with the description expected from it. The
// label is the same in every row and is passed by the test itself, so what differs comes from the
// class, the properties and the internal name.
void TestWebRtc::deviceDescriptions_data()
{
    QTest::addColumn<QString>("classes");
    QTest::addColumn<QString>("props");        // a GstStructure text; empty: no properties
    QTest::addColumn<QString>("internalName");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("deviceId");     // empty: cannot be opened
    QTest::addColumn<bool>("isDefault");
    QTest::addColumn<bool>("isMonitor");

    QTest::newRow("sound server microphone, the default")
        << "Audio/Source" << "props, device.class=(string)sound, is-default=(boolean)true"
        << "alsa_input.pci.analog-stereo" << "audioinput" << "alsa_input.pci.analog-stereo" << true << false;
    // The class is Audio/Source as for a microphone, so the kind stays audioinput and only
    // isMonitor sets it apart.
    QTest::newRow("monitor of the speakers")
        << "Audio/Source" << "props, device.class=(string)monitor, is-default=(boolean)false"
        << "alsa_output.pci.analog-stereo.monitor" << "audioinput" << "alsa_output.pci.analog-stereo.monitor" << false << true;
    // No device.class is given here, so the .monitor ending of the name is all there is to tell it
    // by.
    QTest::newRow("monitor known by its name only")
        << "Audio/Source" << "props, device.api=(string)alsa" << "hdmi.monitor" << "audioinput" << "hdmi.monitor" << false << true;
    QTest::newRow("default output")
        << "Audio/Sink" << "props, is-default=(boolean)true" << "alsa_output.usb" << "audiooutput" << "alsa_output.usb" << true << false;
    // Two things at once: the internal name is empty, so the id has to come from node.name, and
    // is-default is a string, not a boolean, yet must still count as true.
    QTest::newRow("PipeWire node: opened by its node name")
        << "Audio/Source" << "props, node.name=(string)alsa_input.usb-mic, is-default=(string)true" << ""
        << "audioinput" << "alsa_input.usb-mic" << true << false;
    // The label "Built-in Audio" is at hand, but it must not slip into deviceId; an empty id is
    // the right answer.
    QTest::newRow("no name at all: not opened by its label")
        << "Audio/Source" << "props, device.api=(string)alsa" << "" << "audioinput" << "" << false << false;
    QTest::newRow("no properties, no name") << "Audio/Sink" << "" << "" << "audiooutput" << "" << false << false;
    QTest::newRow("camera by its path")
        << "Video/Source" << "props, api.v4l2.path=(string)/dev/video0" << "" << "videoinput" << "/dev/video0" << false << false;
}

void TestWebRtc::deviceDescriptions()
{
    QFETCH(QString, classes);
    QFETCH(QString, props);
    QFETCH(QString, internalName);
    QFETCH(QString, kind);
    QFETCH(QString, deviceId);
    QFETCH(bool, isDefault);
    QFETCH(bool, isMonitor);
    // A null structure has two meanings here, no properties wanted or text that did not parse; the
    // check after it lets only the first through, so a typing slip in a row is not taken for a
    // device without properties.
    GstStructure* structure = props.isEmpty() ? nullptr : gst_structure_from_string(props.toUtf8().constData(), nullptr);
    QVERIFY(props.isEmpty() || structure);
    const MediaDeviceInfo info = DeviceWatcher::describe(QStringLiteral("Built-in Audio"), classes, structure, internalName);
    // Freed before the results are compared, so the description must hold its own copies of what
    // it took from the properties.
    if (structure)
        gst_structure_free(structure);
    QCOMPARE(info.kind, kind);
    QCOMPARE(info.deviceId, deviceId);
    QCOMPARE(info.label, QStringLiteral("Built-in Audio"));
    QCOMPARE(info.isDefault, isDefault);
    QCOMPARE(info.isMonitor, isMonitor);
}

void TestWebRtc::initTestCase()
{
    QString error;
    // Has to succeed before the first use of Engine::instance() below. The text in error becomes
    // the failure message.
    QVERIFY2(Engine::initialize(&error), qPrintable(error));
    // The engine reads its sources and sinks from the environment when it is first made.
    qputenv("MORVEX_MEDIA_SOURCES", "test");
    qputenv("MORVEX_MEDIA_SINKS", "fake");
    qputenv("MORVEX_MEDIA_TEST_TONE_HZ", "440");
    // This first call makes the engine, so the variables above must be set by now. Reading the
    // settings back shows at once if they were not taken up, instead of letting the later tests
    // turn to real devices.
    const MediaSettings settings = Engine::instance().settings();
    QCOMPARE(settings.sources, MediaSettings::Sources::Test);
    QCOMPARE(settings.sinks, MediaSettings::Sinks::Fake);
    QCOMPARE(settings.testToneHz, 440.0);
    QVERIFY(Engine::instance().audioOutput()->isFake());
}

void TestWebRtc::sdpInspection_data()
{
    QTest::addColumn<QString>("mid");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("pt");
    QTest::addColumn<QString>("bitrate");
    QTest::addColumn<QString>("dtx");

    // The codec is asked for in capitals while the SDP has it in small letters, so names must
    // match without regard to case. The expected "1" for usedtx is found only if the space before
    // it is trimmed off.
    QTest::newRow("opus with spaced fmtp") << "0" << "OPUS" << 111 << "16000" << "1";
    // Opus is in the SDP, but under mid 0. A search that did not stop at the section's end would
    // give 111 here instead of -1.
    QTest::newRow("codec in another section") << "1" << "opus" << -1 << "" << "";
    QTest::newRow("unknown mid") << "7" << "VP8" << -1 << "" << "";
    // Payload type 96 is found, but has no fmtp line, so both parameters are expected empty; the
    // fmtp of 97 must not be taken for it.
    QTest::newRow("video codec") << "1" << "vp8" << 96 << "" << "";
}

void TestWebRtc::sdpInspection()
{
    QFETCH(QString, mid);
    QFETCH(QString, codec);
    QFETCH(int, pt);
    QFETCH(QString, bitrate);
    QFETCH(QString, dtx);
    const QString sdp = QString::fromLatin1(kSdp);
    QCOMPARE(sdp::payloadType(sdp, mid, codec), pt);
    const auto params = sdp::codecParameters(sdp, mid, codec);
    // value() gives an empty string for a missing key, so "" in a row covers both a codec that was
    // not found and one without this parameter.
    QCOMPARE(params.value(QStringLiteral("maxaveragebitrate")), bitrate);
    QCOMPARE(params.value(QStringLiteral("usedtx")), dtx);
    // The group line "FID 2222 3333" names the media stream first and its retransmission second.
    // Asked in section 0, which has no such group, the answer is 0.
    QCOMPARE(sdp::rtxSsrc(sdp, QStringLiteral("1"), 2222), 3333u);
    QCOMPARE(sdp::rtxSsrc(sdp, QStringLiteral("0"), 2222), 0u);
    // The audio section's 1111 must stay out, and each number is listed once, in the order of the
    // text.
    QCOMPARE(sdp::ssrcs(sdp, QStringLiteral("1")), (QList<quint32>{2222, 3333}));
    QCOMPARE(sdp::mids(sdp), (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
}

void TestWebRtc::constraintsFromJson_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<bool>("echo");
    QTest::addColumn<bool>("video");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("fps");
    QTest::addColumn<QString>("deviceId");

    // Echo cancellation is not mentioned, only audio as a whole, so the expected true is the
    // default.
    QTest::newRow("plain flags") << R"({"audio":true,"video":false})" << true << true << false << 0 << 0 << "";
    // The three ways to word a constraint give a plain value each: ideal for the width and the
    // echo flag, exact for the device, and min for the frame rate, where 30 is taken as the rate
    // itself.
    QTest::newRow("ideal and exact") << R"({"audio":{"echoCancellation":{"ideal":false},"deviceId":{"exact":"mic-2"}},
                                            "video":{"width":{"ideal":640},"frameRate":{"min":30}}})"
                                     << true << false << true << 640 << 30 << "mic-2";
    // A width that is text and a rate below zero are both passed over one by one, leaving 1280 and
    // 30, while the video as such is still asked for.
    QTest::newRow("nonsense values keep defaults") << R"({"video":{"width":"wide","frameRate":-5}})"
                                                   << false << true << true << 1280 << 30 << "";
    QTest::newRow("nothing asked") << R"({})" << false << true << false << 0 << 0 << "";
}

void TestWebRtc::constraintsFromJson()
{
    QFETCH(QString, json);
    QFETCH(bool, audio);
    QFETCH(bool, echo);
    QFETCH(bool, video);
    QFETCH(int, width);
    QFETCH(int, fps);
    QFETCH(QString, deviceId);
    // Text that is not valid JSON would give an empty object here and so read as nothing asked,
    // which is why the rows must be well formed.
    const auto c = MediaConstraints::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
    QCOMPARE(c.audio.has_value(), audio);
    QCOMPARE(c.video.has_value(), video);
    // The details are compared only for a kind that was asked for, as reading an empty optional is
    // undefined. The echo, width and fps columns of the other rows have no effect.
    if (audio) {
        QCOMPARE(c.audio->echoCancellation, echo);
        QCOMPARE(c.audio->deviceId, deviceId);
        QCOMPARE(c.audio->sampleRate, 48000);
        QCOMPARE(c.audio->channelCount, 1);
    }
    if (video) {
        QCOMPARE(c.video->width, width);
        QCOMPARE(c.video->frameRate, fps);
    }
}

void TestWebRtc::capturePlans()
{
    // Left at its defaults, so the plan is built around the source text handed in, which must stay
    // at the front of the description.
    MediaSettings system;
    AudioConstraints a;
    // A person's microphone: processing on, cancellation only with a far-end probe.
    CapturePlan plan = audioCapturePlan(system, a, QStringLiteral("pulsesrc device=\"x\""), true, true);
    QVERIFY(plan.description.startsWith(QLatin1String("pulsesrc device=\"x\"")));
    QVERIFY(plan.description.contains(QLatin1String("webrtcdsp probe=morvexechoprobe echo-cancel=true noise-suppression=true gain-control=true")));
    QCOMPARE(plan.settings.value("echoCancellation").toBool(), true);
    // The first flag is now false, so cancellation goes off in both the text and the settings.
    // Noise suppression has no need of the far end and stays on.
    plan = audioCapturePlan(system, a, {}, false, true);
    QVERIFY(plan.description.contains(QLatin1String("echo-cancel=false")));
    QCOMPARE(plan.settings.value("echoCancellation").toBool(), false);
    QCOMPARE(plan.settings.value("noiseSuppression").toBool(), true);
    // A test tone stays clean so that it can be measured.
    MediaSettings test;
    test.sources = MediaSettings::Sources::Test;
    test.testToneHz = 523.25;
    // Both flags are true, so it is the test source alone that keeps the processing out. The
    // fraction in 523.25 shows that the frequency is not cut to a whole number on its way into the
    // text.
    plan = audioCapturePlan(test, a, {}, true, true);
    QVERIFY(!plan.description.contains(QLatin1String("webrtcdsp")));
    QVERIFY(plan.description.contains(QLatin1String("freq=523.25")));
    // The camera is asked for the size and rate, and a device name cannot break the description.
    VideoConstraints v;
    // The name holds a quote followed by " ! filesink". Unescaped, the quote would end the value
    // and the rest would be read as another element; with the backslash expected below it stays
    // one string.
    plan = videoCapturePlan(system, v, QStringLiteral("v4l2src device=") + quoteForLaunch(QStringLiteral("/dev/v\" ! filesink")));
    QVERIFY(plan.description.contains(QLatin1String("width=1280,height=720,framerate=30/1")));
    QVERIFY(plan.description.contains(QLatin1String("device=\"/dev/v\\\" ! filesink\"")));
}

void TestWebRtc::coverCrop_data()
{
    QTest::addColumn<QSizeF>("picture");
    QTest::addColumn<QSizeF>("box");
    QTest::addColumn<QRectF>("expected");
    // The square needs a square cut: the full height of 720, and so 720 of the width. The 560 left
    // over is shared by both sides, hence x = 280.
    QTest::newRow("wide picture in a square") << QSizeF(1280, 720) << QSizeF(100, 100) << QRectF(280, 0, 720, 720);
    // The box is twice as wide as high, so the full width of 720 goes with 360 of the height, and
    // (1280 - 360) / 2 = 460 is cut off at the top.
    QTest::newRow("tall picture in a wide box") << QSizeF(720, 1280) << QSizeF(200, 100) << QRectF(0, 460, 720, 360);
    QTest::newRow("same shape") << QSizeF(640, 480) << QSizeF(320, 240) << QRectF(0, 0, 640, 480);
    // A box with no size has no shape to fit, so the result is an empty rectangle and not a
    // division by zero.
    QTest::newRow("empty box") << QSizeF(640, 480) << QSizeF(0, 0) << QRectF();
}

void TestWebRtc::coverCrop()
{
    QFETCH(QSizeF, picture);
    QFETCH(QSizeF, box);
    QFETCH(QRectF, expected);
    QCOMPARE(VideoView::coverSourceRect(picture, box), expected);
}

void TestWebRtc::statsNames()
{
    QCOMPARE(camelCase(QStringLiteral("packets-sent")), QStringLiteral("packetsSent"));
    QCOMPARE(camelCase(QStringLiteral("current-round-trip-time")), QStringLiteral("currentRoundTripTime"));
    // Narrowed to one mid: the other stream and the data channel report go, the transport stays.
    StatsContext context;
    // The key is the stream's ssrc; by it a raw report finds its kind and mid, which the reports
    // below do not carry themselves.
    context.outbound.insert(1, {QStringLiteral("audio"), QStringLiteral("0"), nullptr});
    context.outbound.insert(2, {QStringLiteral("video"), QStringLiteral("1"), nullptr});
    context.filter = true;
    context.onlyMid = QStringLiteral("1");
    const QJsonArray raw = QJsonDocument::fromJson(R"([
        {"id":"o1","type":"outbound-rtp","ssrc":1,"transportId":"t"},
        {"id":"o2","type":"outbound-rtp","ssrc":2,"transportId":"t"},
        {"id":"t","type":"transport"},
        {"id":"dc","type":"data-channel"}])").array();
    // With the filter on mid 1, ssrc 1 belongs to mid 0 and drops out, ssrc 2 stays, and the
    // transport stays because the kept stream names it in transportId.
    const QJsonArray mapped = mapStats(raw, context);
    QStringList ids;
    for (const auto& v : mapped)
        ids << v.toObject().value("id").toString();
    QCOMPARE(ids, (QStringList{"o2", "t"}));
    // Neither kind nor mid is in the raw report of o2, so finding them here shows that they were
    // added from the context.
    QCOMPARE(mapped.first().toObject().value("kind").toString(), QStringLiteral("video"));
    QCOMPARE(mapped.first().toObject().value("mid").toString(), QStringLiteral("1"));
}

void TestWebRtc::userMediaFromTestSources()
{
    MediaConstraints c;
    c.audio = AudioConstraints{};
    // Width, height and frame rate; the small size keeps the test light and differs from the 1280
    // by 720 default, so the later size checks prove that the request was followed.
    c.video = VideoConstraints{320, 240, 30, {}, {}};
    auto stream = takeStream(Engine::instance().getUserMedia(c));
    QVERIFY(stream);
    QCOMPARE(stream->audioTracks().size(), 1);
    QCOMPARE(stream->videoTracks().size(), 1);
    const auto audio = stream->audioTracks().first();
    const auto video = stream->videoTracks().first();
    QCOMPARE(audio->kind(), QStringLiteral("audio"));
    QCOMPARE(audio->readyState(), QStringLiteral("live"));
    QCOMPARE(audio->settings().value("sampleRate").toInt(), 48000);
    QCOMPARE(audio->settings().value("channelCount").toInt(), 1);
    QCOMPARE(video->settings().value("width").toInt(), 320);
    // Audio and video start on their own time after the stream is handed over, so levels and
    // counts are polled and not read once.
    QTRY_VERIFY_WITH_TIMEOUT(audio->audioLevel() > 0.2, kLong);     // a half-scale sine
    QTRY_VERIFY_WITH_TIMEOUT(video->frameCount() > 3, kLong);
    QCOMPARE(video->lastFrame().size(), QSize(320, 240));

    // A disabled microphone delivers silence but stays live.
    audio->setEnabled(false);
    // The level needs time to fall, since sound from before the change may still be on its way.
    QTRY_VERIFY_WITH_TIMEOUT(audio->audioLevel() < 0.001, kLong);
    QCOMPARE(audio->readyState(), QStringLiteral("live"));

    // Set before dispose, so that the signal is caught even when it comes from within that call.
    // Exactly one is expected.
    QSignalSpy ended(video.get(), &MediaStreamTrack::ended);
    stream->dispose();
    QCOMPARE(ended.size(), 1);
    QCOMPARE(audio->readyState(), QStringLiteral("ended"));
    QVERIFY(stream->tracks().isEmpty());
    // Read after dispose; the count itself is kept, so a picture that still came in would raise
    // it.
    const quint64 frames = video->frameCount();
    QTest::qWait(200);   // nothing may arrive once stopped; a short look is enough to catch it
    QCOMPARE(video->frameCount(), frames);

    // Constraints with neither audio nor video are an error, not an empty stream.
    const auto none = await(Engine::instance().getUserMedia(MediaConstraints{}));
    QVERIFY(!none.ok());
}

void TestWebRtc::devicesWithoutHardware()
{
    // The test listing names a generated microphone, camera and output.
    const auto test = await(Engine::instance().enumerateDevices());
    QStringList kinds;
    for (const auto& d : test)
        kinds << d.kind;
    kinds.sort();
    // Sorted first, so the order of the listing does not matter, but a second device of one kind
    // would fail the comparison.
    QCOMPARE(kinds, (QStringList{"audioinput", "audiooutput", "videoinput"}));

    // The real monitor on a machine with no sound server or camera answers, maybe with nothing.
    MediaSettings saved = Engine::instance().settings();
    MediaSettings system = saved;
    system.sources = MediaSettings::Sources::System;
    Engine::instance().setSettings(system);
    // The future is kept by name because await returns an empty list on a timeout as well. Only
    // isFinished tells that from a machine with no devices.
    auto future = Engine::instance().enumerateDevices();
    const auto devices = await(future, 30000);
    QVERIFY(future.isFinished());
    // The loop may well run zero times. A device that is listed must have an id to open it by.
    for (const auto& d : devices) {
        QVERIFY(!d.deviceId.isEmpty());
        QVERIFY(QStringList({"audioinput", "audiooutput", "videoinput"}).contains(d.kind));
    }
    int calls = 0;
    // The listener refers to a local variable, so it is taken off again before the test ends.
    // Setting and clearing it must not count as a device change in itself.
    Engine::instance().setDeviceChangeListener([&calls] { ++calls; });
    Engine::instance().setDeviceChangeListener({});
    Engine::instance().setSettings(saved);
    QCOMPARE(calls, 0);
}

void TestWebRtc::cameraSwitchKeepsTheTrack()
{
    MediaConstraints c;
    c.video = VideoConstraints{160, 120, 30, {}, {}};
    auto stream = takeStream(Engine::instance().getUserMedia(c));
    QVERIFY(stream);
    const auto track = stream->videoTracks().first();
    const QString id = track->id();
    QTRY_VERIFY_WITH_TIMEOUT(track->frameCount() > 0, kLong);
    // The track is passed in and keeps its id; only the source behind it and the deviceId in its
    // settings change.
    const auto status = await(Engine::instance().switchCamera(track, QStringLiteral("test-camera-2")));
    QVERIFY2(status.ok(), qPrintable(status.error));
    QCOMPARE(track->id(), id);
    QCOMPARE(track->settings().value("deviceId").toString(), QStringLiteral("test-camera-2"));
    // Counted from after the switch, so the pictures needed below come from the new source and not
    // from the old one's total.
    const quint64 before = track->frameCount();
    QTRY_VERIFY_WITH_TIMEOUT(track->frameCount() > before + 3, kLong);
    stream->dispose();
    // Once its stream is disposed the track has ended, and switching its camera must be refused,
    // not start a camera for it.
    QVERIFY(!await(Engine::instance().switchCamera(track)).ok());
}

void TestWebRtc::pictureNoticesGoOnUnread()
{
    MediaConstraints c;
    c.video = VideoConstraints{160, 120, 30, {}, {}};
    auto stream = takeStream(Engine::instance().getUserMedia(c));
    QVERIFY(stream);
    const auto track = stream->videoTracks().first();
    // Counts the notices independently of the renderer, which at this stage does not count
    // pictures for the test.
    QSignalSpy ready(track.get(), &MediaStreamTrack::frameReady);
    // A renderer not initialised yet takes the notices without reading the picture, as a view
    // does while it is being made; the track must keep telling of new pictures all the same.
    VideoRenderer renderer;
    renderer.setSrcObject(stream);
    // Several notices are needed: a track that waits for its picture to be read before it tells of
    // the next would stop at the first.
    QTRY_VERIFY_WITH_TIMEOUT(ready.size() >= 5, kLong);
    // Initialised only now, with the stream already set, and must pick up from there without
    // setSrcObject being called again.
    renderer.initialize();
    QTRY_VERIFY_WITH_TIMEOUT(renderer.framesReceived() > 2, kLong);
    renderer.release();
    stream->dispose();
}

void TestWebRtc::opusToneCrossesLoopback()
{
    MediaConstraints c;
    c.audio = AudioConstraints{};
    auto stream = takeStream(Engine::instance().getUserMedia(c));
    QVERIFY(stream);
    Loopback loop;
    QVERIFY2(loop.a->isValid(), qPrintable(loop.a->errorString()));
    // Attached before the negotiation, so that "connecting" is the first state it records.
    QSignalSpy aStates(loop.a.get(), &PeerConnection::connectionStateChanged);
    RtpTransceiver* sender = loop.a->addTransceiver(stream->audioTracks().first(), {QStringLiteral("sendonly"), {}});
    QVERIFY(sender);
    // The far side's payload type for Opus, given after the track already flows.
    RtpCodecPreference opus;
    opus.mimeType = QStringLiteral("audio/opus");
    // A number chosen by the caller; it must appear in the offer in place of one the engine would
    // pick itself.
    opus.payloadType = 100;
    opus.clockRate = 48000;
    opus.channels = 2;
    opus.parameters = {{QStringLiteral("useinbandfec"), QStringLiteral("1")}};
    sender->setCodecPreferences({opus});
    // The engine's own extensions, the audio level (with its voice-activity flag) included.
    sender->setHeaderExtensions(Engine::instance().headerExtensions());
    QSignalSpy received(loop.b.get(), &PeerConnection::trackReceived);
    const QString failure = loop.negotiate();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(!sender->mid().isEmpty());
    // The number is looked up under the sender's own mid, so the same codec in another section
    // could not satisfy the check.
    QCOMPARE(sdp::payloadType(loop.a->localDescription().sdp, sender->mid(), QStringLiteral("opus")), 100);
    QVERIFY(loop.a->localDescription().sdp.contains(QStringLiteral("a=extmap:10 urn:ietf:params:rtp-hdrext:ssrc-audio-level")));
    QVERIFY(loop.a->localDescription().sdp.contains(QStringLiteral("a=ssrc:%1").arg(sender->senderSsrc())));

    QTRY_COMPARE_WITH_TIMEOUT(loop.a->connectionState(), QStringLiteral("connected"), kLong);
    QTRY_COMPARE_WITH_TIMEOUT(loop.b->connectionState(), QStringLiteral("connected"), kLong);
    QVERIFY(aStates.size() >= 2);
    QCOMPARE(aStates.first().first().toString(), QStringLiteral("connecting"));

    // trackReceived brings the transceiver as its first argument. The two checks after it tie it
    // to the sender by mid, which is the only name both ends share.
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, kLong);
    auto* at = received.first().first().value<RtpTransceiver*>();
    QVERIFY(at);
    QCOMPARE(at->mid(), sender->mid());
    QCOMPARE(loop.b->transceiverForMid(sender->mid()), at);
    const auto remote = at->receiverTrack();
    QCOMPARE(remote->kind(), QStringLiteral("audio"));
    // A remote track is there before its media is; it unmutes when sound arrives, so the level is
    // looked at after that.
    QTRY_VERIFY_WITH_TIMEOUT(!remote->muted(), kLong);
    QTRY_VERIFY_WITH_TIMEOUT(remote->audioLevel() > 0.1, kLong);

    // The decoded sound is the tone that was sent, not noise of the same loudness.
    QByteArray pcm;
    connect(remote.get(), &MediaStreamTrack::audioSamples, this, [&pcm](const QByteArray& chunk) { pcm += chunk; });
    remote->setAudioSampleTapEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(pcm.size() >= 48000 * 2, kLong);   // a second
    // A 100 ms block of 4800 samples holds 44 whole cycles of 440 Hz and 100 of 1000 Hz, so a
    // clean 440 Hz tone scores close to 1 at its own frequency and close to 0 at the other. Coding
    // losses are why the limit is only 0.5.
    const double at440 = medianToneShare(pcm, 440);
    const double at1000 = medianToneShare(pcm, 1000);
    QVERIFY2(at440 > 0.5, qPrintable(QString::number(at440)));
    QVERIFY2(at1000 < 0.05, qPrintable(QString::number(at1000)));

    // A volume above the range is cut to 1.0, not refused; a value within it is kept as it is.
    remote->setVolume(3.0);
    QCOMPARE(remote->volume(), 1.0);
    remote->setVolume(0.25);
    QCOMPARE(remote->volume(), 0.25);

    // Both ends report their side of the stream under the usual names.
    const QJsonArray sent = await(loop.a->getStats(sender));
    const QJsonArray got = await(loop.b->getStats());
    // Gives the first report of a type, or an empty object if there is none. Fields of an empty
    // object read as 0 or an empty string, so a missing report fails the checks below on its own.
    const auto find = [](const QJsonArray& reports, const QString& type) {
        for (const auto& v : reports)
            if (v.toObject().value("type").toString() == type)
                return v.toObject();
        return QJsonObject{};
    };
    const QJsonObject out = find(sent, "outbound-rtp");
    QCOMPARE(out.value("kind").toString(), QStringLiteral("audio"));
    // JSON numbers are doubles, which hold a 32-bit ssrc exactly; toInt would not do for values
    // above 2147483647.
    QCOMPARE(quint32(out.value("ssrc").toDouble()), sender->senderSsrc());
    QVERIFY(out.value("packetsSent").toDouble() > 0);
    QCOMPARE(find(sent, "media-source").value("kind").toString(), QStringLiteral("audio"));
    QVERIFY(!find(sent, "transport").isEmpty());
    const QJsonObject in = find(got, "inbound-rtp");
    QVERIFY2(in.value("packetsReceived").toDouble() > 0, QJsonDocument(got).toJson().constData());

    QSignalSpy closed(loop.b.get(), &PeerConnection::connectionStateChanged);
    // The state is read straight after the call, with no waiting, so close has to finish its work
    // before it returns.
    loop.b->close();
    QCOMPARE(loop.b->connectionState(), QStringLiteral("closed"));
    QCOMPARE(closed.last().first().toString(), QStringLiteral("closed"));
    // A closed connection answers with a null channel.
    QVERIFY(!loop.b->createDataChannel(QStringLiteral("late")));
    // The test still holds the remote track, so it outlives the close and can be asked for its
    // final state.
    QCOMPARE(remote->readyState(), QStringLiteral("ended"));
    stream->dispose();
}

// A voice that starts long after the output was made is played from its first buffers, in real
// time: the output neither makes up the silence since its start nor runs ahead of the clock.
void TestWebRtc::voiceAddedLateToTheOutputPlaysAtOnce()
{
    AudioOutput output(MediaSettings::Sinks::Capture);
    // Long enough for a wrongly counted silence to stand out: made up later, it would add some
    // 1500 ms to what is played.
    QTest::qWait(1500);
    QVERIFY(output.takeCaptured().isEmpty());

    auto feed = std::make_shared<TrackFeed>(QStringLiteral("audio"));
    output.attach(feed);
    GstCaps* caps = gst_caps_from_string(kRawAudioCaps);
    constexpr int kSamples = 960;   // 20 ms
    // Counts samples over all buffers, so the sine goes on without a jump from one buffer to the
    // next, and doubles as the measure of how much time has been fed.
    qint64 sent = 0;
    // Builds one buffer of 960 samples, 1920 bytes, with no timestamp on it. The peak of 16000 is
    // about 0.49 of full scale, which the amplitude limit below is set against.
    const auto push = [&] {
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, kSamples * 2, nullptr);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_WRITE);
        auto* pcm = reinterpret_cast<qint16*>(map.data);
        for (int i = 0; i < kSamples; ++i, ++sent)
            pcm[i] = qint16(16000 * qSin(2 * M_PI * 440 * double(sent) / 48000));
        gst_buffer_unmap(buffer, &map);
        // The sample takes references of its own to the buffer and the caps, so each push gives up
        // its sample and buffer afterwards, while caps is used again and released once after the
        // loop.
        GstSample* sample = gst_sample_new(buffer, caps, nullptr, nullptr);
        feed->pushRaw(sample);
        gst_sample_unref(sample);
        gst_buffer_unref(buffer);
    };
    QElapsedTimer clock;
    clock.start();
    QByteArray played;
    while (clock.elapsed() < 1200) {
        // Feeds in step with the wall clock, at 48 samples a millisecond: by 100 ms 4800 samples
        // are due, which is five buffers. If the machine stalls, the inner loop catches up on the
        // next round.
        while (sent < clock.elapsed() * 48)
            push();
        played += output.takeCaptured();
        QTest::qWait(5);
    }
    // Fetches what was played since the last round, before the feed is taken off.
    played += output.takeCaptured();
    output.detach(feed.get());
    gst_caps_unref(caps);

    // One millisecond is 48 samples of 2 bytes, so 96 bytes. About 1200 ms were fed; making up the
    // silence since the start would bring it to about 2700, well over the upper limit.
    const qint64 playedMs = played.size() / 96;
    QVERIFY2(playedMs > 600 && playedMs < 1500, qPrintable(QString::number(playedMs)));
    // Amplitude is used besides the share, because the share is normalised by loudness and would
    // also be high for a tone that is far too quiet.
    const QList<double> blocks = blockMeasures(played, [](const QByteArray& b) { return toneAmplitude(b, 440); });
    QVERIFY(!blocks.isEmpty());
    // Most of what was played is the voice (sorted: the median block, and the first 100 ms aside).
    QVERIFY2(blocks.at(blocks.size() / 2) > 0.2, qPrintable(QString::number(blocks.at(blocks.size() / 2))));
    QVERIFY2(medianToneShare(played, 440) > 0.5, qPrintable(QString::number(medianToneShare(played, 440))));
}

// The two rates lie far enough apart that a sender stuck at one of them fails the row of the
// other.
void TestWebRtc::opusSenderFollowsNegotiatedBitrate_data()
{
    QTest::addColumn<int>("bitrate");
    QTest::newRow("16 kbit/s") << 16000;
    QTest::newRow("64 kbit/s") << 64000;
}

void TestWebRtc::opusSenderFollowsNegotiatedBitrate()
{
    QFETCH(int, bitrate);
    MediaConstraints c;
    c.audio = AudioConstraints{};
    auto stream = takeStream(Engine::instance().getUserMedia(c));
    QVERIFY(stream);
    Loopback loop;
    RtpTransceiver* sender = loop.a->addTransceiver(stream->audioTracks().first(), {QStringLiteral("sendonly"), {}});
    QVERIFY(sender);
    // The receiving side asks for its rate in the answer's fmtp; the sender must keep to it.
    const QString failure = loop.negotiate([&](SessionDescription& answer) {
        // The payload type is read from the answer and not assumed, since the fmtp and rtpmap
        // lines to be changed are found by it.
        const int pt = sdp::payloadType(answer.sdp, sender->mid(), QStringLiteral("opus"));
        const QString fmtp = QStringLiteral("a=fmtp:%1 stereo=0;useinbandfec=1;maxplaybackrate=48000;maxaveragebitrate=%2").arg(pt).arg(bitrate);
        // The old fmtp line goes first, line end included, so that the inserted one is the only
        // one for this payload type.
        answer.sdp.remove(QRegularExpression(QStringLiteral("a=fmtp:%1 [^\\r\\n]*\\r\\n").arg(pt)));
        const QString rtpmap = QStringLiteral("a=rtpmap:%1 OPUS/48000/2\r\n").arg(pt);
        QVERIFY2(answer.sdp.contains(rtpmap, Qt::CaseInsensitive), qPrintable(answer.sdp));
        // The matched text ends with the line break, so this position is the start of the next
        // line and the new fmtp follows directly on its rtpmap.
        const qsizetype at = answer.sdp.indexOf(rtpmap, 0, Qt::CaseInsensitive) + rtpmap.size();
        answer.sdp.insert(at, fmtp + QStringLiteral("\r\n"));
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QTRY_COMPARE_WITH_TIMEOUT(loop.a->connectionState(), QStringLiteral("connected"), kLong);
    // Asks for fresh statistics on every call. Without an outbound report it gives 0, so the wait
    // below simply goes on until sending has begun.
    const auto bytesSent = [&] {
        for (const auto& v : await(loop.a->getStats(sender)))
            if (v.toObject().value("type").toString() == QLatin1String("outbound-rtp"))
                return v.toObject().value("bytesSent").toDouble();
        return 0.0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(bytesSent() > 0, kLong);
    // The count at the start is subtracted later, so the bytes sent while the connection settled
    // do not weigh on the rate.
    const double start = bytesSent();
    QElapsedTimer timer;
    timer.start();
    QTest::qWait(2000);   // a measuring window, not a wait for work
    // Bytes times 8 over the seconds that really passed, as the wait may run longer than asked.
    // The limits come to 9600 and 46000 for the 16 kbit/s row and to 38400 and 94000 for the
    // other.
    const double rate = (bytesSent() - start) * 8 / (timer.elapsed() / 1000.0);
    // Payload plus RTP/SRTP headers at 50 packets a second (~20 kbit/s of overhead).
    QVERIFY2(rate > bitrate * 0.6 && rate < bitrate + 30000, qPrintable(QString::number(rate)));
    stream->dispose();
}

// Each m-section carries its own track: two tones, the second added later on the same connection.
void TestWebRtc::secondTrackAddedByRenegotiation()
{
    const MediaSettings saved = Engine::instance().settings();
    MediaConstraints c;
    c.audio = AudioConstraints{};
    auto low = takeStream(Engine::instance().getUserMedia(c));
    MediaSettings high = saved;
    // The tone is settled when a stream is made: this setting is in force only for the second
    // getUserMedia, and is put back straight after it. The first stream must go on at 440 Hz
    // regardless.
    high.testToneHz = 1200;
    Engine::instance().setSettings(high);
    auto highStream = takeStream(Engine::instance().getUserMedia(c));
    Engine::instance().setSettings(saved);
    QVERIFY(low && highStream);

    Loopback loop;
    QSignalSpy received(loop.b.get(), &PeerConnection::trackReceived);
    RtpTransceiver* first = loop.a->addTransceiver(low->audioTracks().first(), {QStringLiteral("sendonly"), {}});
    QString failure = loop.negotiate();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, kLong);
    RtpTransceiver* second = loop.a->addTransceiver(highStream->audioTracks().first(), {QStringLiteral("sendonly"), {}});
    QVERIFY(second);
    // The same pair negotiates again with the first track already running, so B must announce one
    // more track and not the first one anew.
    failure = loop.negotiate();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(second->mid() != first->mid());
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, kLong);

    // Each round names a sender, its tone and the other sender's tone. Were the two tracks swapped
    // on the way, own and foreign would change places and both rounds would fail.
    for (auto [sent, hz, other] : {std::tuple{first, 440.0, 1200.0}, std::tuple{second, 1200.0, 440.0}}) {
        RtpTransceiver* at = loop.b->transceiverForMid(sent->mid());
        QVERIFY(at);
        QByteArray pcm;
        const auto track = at->receiverTrack();
        auto connection = connect(track.get(), &MediaStreamTrack::audioSamples, this,
                                  [&pcm](const QByteArray& chunk) { pcm += chunk; });
        track->setAudioSampleTapEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(pcm.size() >= 48000 * 2, kLong);
        // Cut off before pcm goes out of scope at the end of the round, since the handler writes
        // to it by reference.
        disconnect(connection);
        const double own = medianToneShare(pcm, hz);
        const double foreign = medianToneShare(pcm, other);
        QVERIFY2(own > 0.5 && foreign < 0.05, qPrintable(QStringLiteral("%1 Hz: %2 / %3").arg(hz).arg(own).arg(foreign)));
    }
    low->dispose();
    highStream->dispose();
}

// In a normal run Qt Test calls this after initTestCase, so the engine it asks for codecs already
// has the test settings.
void TestWebRtc::videoReachesRenderer_data()
{
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<int>("payloadType");
    QTest::newRow("VP8") << QStringLiteral("video/VP8") << 96;
    // H.264 only where this machine's GStreamer can encode it.
    for (const CodecCapability& codec : Engine::instance().codecCapabilities())
        if (codec.mimeType == QLatin1String("video/H264") && codec.canSend && codec.canReceive)
            QTest::newRow("H264") << QStringLiteral("video/H264") << 102;
}

void TestWebRtc::videoReachesRenderer()
{
    QFETCH(QString, mimeType);
    QFETCH(int, payloadType);
    MediaConstraints c;
    c.video = VideoConstraints{320, 240, 30, {}, {}};
    auto stream = takeStream(Engine::instance().getUserMedia(c));
    QVERIFY(stream);
    Loopback loop;
    RtpTransceiver* sender = loop.a->addTransceiver(stream->videoTracks().first(), {QStringLiteral("sendonly"), {}});
    QVERIFY(sender);
    RtpCodecPreference codec;
    codec.mimeType = mimeType;
    codec.payloadType = payloadType;
    codec.clockRate = 90000;
    codec.rtcpFeedback = {QStringLiteral("nack"), QStringLiteral("nack pli")};
    // H.264 needs its packetization mode and profile spelled out, whereas VP8 is described by its
    // name and clock rate alone.
    if (mimeType == QLatin1String("video/H264"))
        codec.parameters = {{QStringLiteral("packetization-mode"), QStringLiteral("1")},
                            {QStringLiteral("profile-level-id"), QStringLiteral("42e01f")}};
    sender->setCodecPreferences({codec});
    QSignalSpy received(loop.b.get(), &PeerConnection::trackReceived);
    const QString failure = loop.negotiate();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // section('/', 1) takes the part after the slash, "VP8" from "video/VP8", which is the name
    // the SDP uses.
    QCOMPARE(sdp::payloadType(loop.a->localDescription().sdp, sender->mid(), mimeType.section('/', 1)), payloadType);
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, kLong);
    auto* t = received.first().first().value<RtpTransceiver*>();
    // The receiver hands out a bare track while a renderer takes a stream, so the track is wrapped
    // in one.
    auto remoteStream = std::make_shared<MediaStream>();
    remoteStream->addTrack(t->receiverTrack());

    VideoRenderer remoteRenderer;
    remoteRenderer.initialize();
    remoteRenderer.setSrcObject(remoteStream);
    QTRY_VERIFY_WITH_TIMEOUT(remoteRenderer.framesReceived() > 5, kLong);
    QCOMPARE(remoteRenderer.currentFrame().size(), QSize(320, 240));
    VideoRenderer localRenderer;
    localRenderer.initialize();
    localRenderer.setSrcObject(stream);
    QTRY_VERIFY_WITH_TIMEOUT(localRenderer.framesReceived() > 0, kLong);

    // The test pattern's top-left bar is light grey-white; decoded it is still bright.
    const QColor corner = remoteRenderer.currentFrame().pixelColor(5, 5);
    QVERIFY2(corner.lightness() > 150, qPrintable(corner.name()));

    // Both views in one window: remote covering a wide box, local mirrored.
    QQuickWindow window;
    window.resize(480, 200);
    // The views get plain pointers to the renderers. Those were declared earlier, so they are
    // destroyed after the views and the window.
    VideoView remoteView(window.contentItem());
    remoteView.setSize(QSizeF(320, 200));
    remoteView.setRenderer(&remoteRenderer);
    VideoView localView(window.contentItem());
    localView.setPosition(QPointF(330, 0));
    localView.setSize(QSizeF(150, 200));
    localView.setMirror(true);
    localView.setRenderer(&localRenderer);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QImage shot;
    // Each try grabs the window again and keeps the image in shot, so the checks below look at the
    // very picture that passed. The window's own white at the middle of the remote view means that
    // nothing is drawn there yet.
    QTRY_VERIFY_WITH_TIMEOUT((shot = window.grabWindow()).pixelColor(160, 100) != QColor(Qt::white)
                                 && shot.pixelColor(160, 100).alpha() > 0, kLong);
    // The row's name is part of the file name, so one codec's picture does not overwrite the
    // other's.
    QVERIFY(shot.save(quick_probe::screensDir() + QStringLiteral("/webrtc_video_views_%1.png").arg(QTest::currentDataTag())));
    // Covering: the remote picture reaches every edge of its box.
    const QColor left = shot.pixelColor(1, 100);
    const QColor right = shot.pixelColor(318, 100);
    QVERIFY(left.alpha() == 255 && right.alpha() == 255);
    // Mirrored and cropped to cover: the local view's left edge shows the right side of the
    // picture's centre part, its right edge the left side.
    const QImage local = localRenderer.currentFrame();
    // For 320 by 240 in a box of 150 by 200 the crop is 180 wide and starts at x = 70, so it ends
    // at 250, and one pixel on screen covers 1.2 in the picture.
    const QRectF crop = VideoView::coverSourceRect(local.size(), localView.size());
    // Adds up the differences of the three channels; the margin of 60 allows for scaling, which
    // blends neighbouring pixels.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
    };
    // The view begins at x = 330, so 331 lies just inside its left edge and, mirrored, shows the
    // picture near x = 248. Row 40 on screen is row 48 in the picture, 40 times 1.2.
    QVERIFY(near(shot.pixelColor(331, 40), local.pixelColor(int(crop.right()) - 2, 48)));
    QVERIFY(near(shot.pixelColor(478, 40), local.pixelColor(int(crop.left()) + 2, 48)));

    // The sender is still running here, so pictures may go on reaching the remote track; a
    // released renderer drops its frame and must no longer count them.
    remoteRenderer.release();
    QVERIFY(remoteRenderer.currentFrame().isNull());
    const quint64 frames = remoteRenderer.framesReceived();
    QTest::qWait(200);
    QCOMPARE(remoteRenderer.framesReceived(), frames);
    stream->dispose();
}

void TestWebRtc::negotiatedDataChannelCarriesMessages()
{
    Loopback loop;
    DataChannelInit init;
    // Both ends create the channel themselves, with the same id, so nothing about it needs to be
    // announced over the connection.
    init.negotiated = true;
    init.id = 3;
    init.ordered = true;
    DataChannel* a = loop.a->createDataChannel(QStringLiteral("chat"), init);
    DataChannel* b = loop.b->createDataChannel(QStringLiteral("chat"), init);
    QVERIFY(a && b);
    QCOMPARE(a->id(), 3);
    QCOMPARE(a->readyState(), QStringLiteral("connecting"));
    // Sending before the channel is open is refused by the return value; the message is not
    // queued, as the single message counted at B below shows.
    QVERIFY(!a->send(QStringLiteral("too early")));
    QSignalSpy aMessages(a, &DataChannel::message);
    QSignalSpy bMessages(b, &DataChannel::message);
    QSignalSpy bOpened(b, &DataChannel::opened);
    QSignalSpy announced(loop.b.get(), &PeerConnection::dataChannelReceived);
    const QString failure = loop.negotiate();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The channel was made before the offer, and that is what puts a data section into it.
    QVERIFY(loop.a->localDescription().sdp.contains(QLatin1String("m=application")));
    QTRY_COMPARE_WITH_TIMEOUT(a->readyState(), QStringLiteral("open"), kLong);
    QTRY_COMPARE_WITH_TIMEOUT(b->readyState(), QStringLiteral("open"), kLong);
    QCOMPARE(bOpened.size(), 1);
    // Letters outside ASCII show that the text survives the way through UTF-8 and back.
    QVERIFY(a->send(QStringLiteral("مرحبا hello")));
    // The length is given because the data begins with a zero byte, where a plain C string would
    // end.
    QVERIFY(b->sendBinary(QByteArray("\x00\x01\x02", 3)));
    QTRY_COMPARE_WITH_TIMEOUT(bMessages.size(), 1, kLong);
    QCOMPARE(QString::fromUtf8(bMessages.first().first().toByteArray()), QStringLiteral("مرحبا hello"));
    // The second argument tells binary from text: false for the string here, true for the bytes
    // sent the other way.
    QCOMPARE(bMessages.first().at(1).toBool(), false);
    QTRY_COMPARE_WITH_TIMEOUT(aMessages.size(), 1, kLong);
    QCOMPARE(aMessages.first().first().toByteArray(), QByteArray("\x00\x01\x02", 3));
    QCOMPARE(aMessages.first().at(1).toBool(), true);
    // A negotiated channel is not announced as one the far side opened.
    QCOMPARE(announced.size(), 0);
}

void TestWebRtc::refusedInput()
{
    Loopback loop;
    // What cannot be made is answered with a null pointer, what cannot be applied with a failed
    // status; one connection takes the whole series.
    QVERIFY(!loop.a->addTransceiver(QStringLiteral("text")));
    QVERIFY(!loop.a->addTransceiver(QStringLiteral("audio"), {QStringLiteral("sideways"), {}}));
    DataChannelInit noId;
    noId.negotiated = true;
    // A channel negotiated by the caller has no other source for its id, so leaving it out is an
    // error.
    QVERIFY(!loop.a->createDataChannel(QStringLiteral("x"), noId));
    const Status bad = await(loop.a->setRemoteDescription({QStringLiteral("offer"), QStringLiteral("not sdp")}));
    QVERIFY(!bad.ok());
    // The SDP is the sample that parses elsewhere, so it is the type that is put to the test here
    // and not the text.
    const Status wrongType = await(loop.a->setRemoteDescription({QStringLiteral("rollback"), QString::fromLatin1(kSdp)}));
    QVERIFY(!wrongType.ok());
    // After the refusals a proper request must still work. The receiving track exists at once,
    // before any negotiation, and stays muted as no media has come.
    RtpTransceiver* recv = loop.a->addTransceiver(QStringLiteral("video"), {QStringLiteral("recvonly"), {}});
    QVERIFY(recv);
    QVERIFY(recv->receiverTrack());
    QVERIFY(recv->receiverTrack()->muted());
    MediaConstraints c;
    c.audio = AudioConstraints{};
    auto stream = takeStream(Engine::instance().getUserMedia(c));
    // An audio track cannot go onto a video transceiver.
    QVERIFY(!recv->setTrack(stream->audioTracks().first()).ok());
    stream->dispose();
}

void TestWebRtc::closeWhileSendingUnconnected()
{
    // Negotiated, but no candidates are exchanged: the senders' media waits for DTLS that never
    // comes. Closing then must neither hang nor leave the connection open.
    RtcConfiguration config;
    config.allowedLocalAddresses = {QStringLiteral("127.0.0.1")};
    // Made directly and not through Loopback, which would pass the candidates across and let the
    // two connect.
    PeerConnection a(config);
    PeerConnection b(config);
    MediaConstraints c;
    c.audio = AudioConstraints{};
    c.video = VideoConstraints{};
    auto stream = takeStream(Engine::instance().getUserMedia(c));
    QVERIFY(stream);
    QVERIFY(a.addTransceiver(stream->audioTracks().first(), {QStringLiteral("sendonly"), {}}));
    QVERIFY(a.addTransceiver(stream->videoTracks().first(), {QStringLiteral("sendonly"), {}}));
    const QString failure = negotiateWithoutCandidates(a, b);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Let the capture run on well past the point where the senders are linked and held.
    const auto video = stream->videoTracks().first();
    // Ten more pictures after the answer show that the capture is not held up by a sender whose
    // media cannot leave.
    const quint64 framesAtAnswer = video->frameCount();
    QTRY_VERIFY_WITH_TIMEOUT(video->frameCount() > framesAtAnswer + 10, kLong);
    QVERIFY(a.connectionState() != QStringLiteral("connected"));

    // Attached only now, so the states of the negotiation are left out and the close must give
    // exactly one change.
    QSignalSpy states(&a, &PeerConnection::connectionStateChanged);
    a.close();
    QCOMPARE(a.connectionState(), QStringLiteral("closed"));
    QCOMPARE(states.size(), 1);
    // The tracks were the caller's: they outlive the connection.
    QCOMPARE(video->readyState(), QStringLiteral("live"));
    stream->dispose();
}

// Crosses both kinds with both places where the stream can be held.
void TestWebRtc::codecChangeWhileHeldUnconnected_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("negotiated");
    // Before negotiation webrtcbin holds the sender's stream at its own sink pad; once negotiated
    // without DTLS, further down at the transport. Either way the old encoder cannot stop in place.
    QTest::newRow("audio, not negotiated") << QStringLiteral("audio") << false;
    QTest::newRow("audio, negotiated, DTLS never up") << QStringLiteral("audio") << true;
    QTest::newRow("video, not negotiated") << QStringLiteral("video") << false;
    QTest::newRow("video, negotiated, DTLS never up") << QStringLiteral("video") << true;
}

void TestWebRtc::codecChangeWhileHeldUnconnected()
{
    QFETCH(QString, kind);
    QFETCH(bool, negotiated);
    RtcConfiguration config;
    config.allowedLocalAddresses = {QStringLiteral("127.0.0.1")};
    PeerConnection a(config);
    PeerConnection b(config);
    MediaConstraints c;
    if (kind == QLatin1String("audio"))
        c.audio = AudioConstraints{};
    else
        c.video = VideoConstraints{};
    auto stream = takeStream(Engine::instance().getUserMedia(c));
    QVERIFY(stream);
    // Only one kind was asked for, so the first track is the one wanted.
    const auto track = stream->tracks().first();
    RtpTransceiver* sender = a.addTransceiver(track, {QStringLiteral("sendonly"), {}});
    QVERIFY(sender);
    if (negotiated) {
        const QString failure = negotiateWithoutCandidates(a, b);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    // The capture runs on well past the point where the sender's stream is held.
    QSignalSpy samples(track.get(), &MediaStreamTrack::audioSamples);
    // Sound is counted by its sample signals, which need the tap, and pictures by the frame count;
    // switching the tap on is therefore of use to the audio rows.
    track->setAudioSampleTapEnabled(true);
    const quint64 frames = track->frameCount();
    QTRY_VERIFY_WITH_TIMEOUT(kind == QLatin1String("audio") ? samples.size() > 10 : track->frameCount() > frames + 10, kLong);
    // Makes sure the stream is really still held; on a live connection the test would pass without
    // having tried the hard case.
    QVERIFY(a.connectionState() != QStringLiteral("connected"));

    // Another payload type makes the engine build the sender's encoder anew; this must return.
    RtpCodecPreference codec;
    const bool audio = kind == QLatin1String("audio");
    codec.mimeType = audio ? QStringLiteral("audio/opus") : QStringLiteral("video/VP8");
    codec.clockRate = audio ? 48000 : 90000;
    codec.channels = audio ? 2 : 0;
    codec.payloadType = audio ? 109 : 101;
    // The track keeps running during this call, so the change is made under load. A hang would
    // show here as a test that does not end.
    sender->setCodecPreferences({codec});
    // Without an earlier negotiation the new payload type can be checked in a first offer. In the
    // other rows it is enough that the change returned and that the connection still closes.
    if (!negotiated) {
        const auto offer = await(a.createOffer());
        QVERIFY2(offer.ok(), qPrintable(offer.error));
        QVERIFY(await(a.setLocalDescription(*offer.value)).ok());
        const QString name = kind == QLatin1String("audio") ? QStringLiteral("opus") : QStringLiteral("VP8");
        QCOMPARE(sdp::payloadType(a.localDescription().sdp, sender->mid(), name), codec.payloadType);
    }
    // Closing comes after the encoder was replaced, so it also has to deal with what the change
    // left behind.
    a.close();
    QCOMPARE(a.connectionState(), QStringLiteral("closed"));
    stream->dispose();
}

// Supplies main with the application object that the windows and event loops need. The moc output
// is included below because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(TestWebRtc)
#include "tst_webrtc.moc"
