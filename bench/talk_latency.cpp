// From the press of "talk" to the speaker's tone at a listener, through the program's own room
// controller and media clients and the test backend's chat server and SFU over loopback. The
// room's one microphone place is free, so the queue grants it at once. Each session starts from
// fresh media clients that joined as listeners, as after the room's entry: its first press pays
// for the first use of the send side and of the listener's receive side, the later presses (the
// turn given back and asked for again) do not; the two are counted apart.
//
// Stages (ms from the press): the grant seen by the controller, the microphone producer made
// (capture, produce request and answer), the listener's consumer accepted (SFU's newConsumer),
// the first decoded audio at the listener (receive buffer and decoder), the first decoded block
// that carries the tone, and the tone leaving the listener's playback mix (a capture sink that
// keeps the clock's time as a device does; a sound server adds its own buffer after that).
//
// The drop case: once per session, with the speaker's turn kept by the server, the speaker's chat
// connection is cut while his media connection holds; printed are the longest silence of his tone
// at the listener from the cut until a second after the chat is back, and how long the speaker's
// own microphone producer was gone.
//
// With "pulse" the listener plays to the desktop's sound server (PulseAudio, or PipeWire's pulse
// layer) as the program does, and the last stage is the tone read back from the default sink's
// monitor: what the speakers are given, the server's own buffer included.
//
// Prints figures and asserts nothing. Run by hand: talk_latency [sessions] [presses] [trace]
// [pulse]; with "trace" the program's console lines of each press are printed with their time from
// the press.

#include "media_e2e.h"

#include "core/functions/console.h"

#include "media_stream.h"
#include "media_stream_track.h"
#include "socket_io_client.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QJsonArray>
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kToneHz = 440;
const QString kMediaRoom = QStringLiteral("room-1");
const QString kSpeaker = QStringLiteral("Speaker");
const QString kListener = QStringLiteral("listener");

std::shared_ptr<webrtc::MediaStreamTrack> heardTrack(const RoomClientRepository& client)
{
    const PeersBloc* peers = client.peersBloc();
    const Peer* peer = peers ? peers->state().find(kSpeaker) : nullptr;
    if (!peer || !peer->audio || !peer->audio->stream || peer->audio->stream->audioTracks().isEmpty())
        return nullptr;
    return peer->audio->stream->audioTracks().first();
}

// Root mean square of 16-bit mono samples.
double level(const QByteArray& chunk)
{
    const auto* s = reinterpret_cast<const qint16*>(chunk.constData());
    const qsizetype n = chunk.size() / 2;
    double energy = 0;
    for (qsizetype i = 0; i < n; ++i)
        energy += double(s[i]) * s[i];
    return n ? std::sqrt(energy / double(n)) : 0;
}

double median(std::vector<double> v)
{
    v.erase(std::remove(v.begin(), v.end(), -1.0), v.end());
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double maximum(const std::vector<double>& v) { return v.empty() ? -1 : *std::max_element(v.begin(), v.end()); }

int fail(const QString& what)
{
    std::fprintf(stderr, "talk_latency: %s\n", qPrintable(what));
    return 1;
}

// The default sink's monitor of the sound server, read as the speakers would hear it: 10 ms blocks
// of 48 kHz mono, pulled without waiting.
class SinkMonitor {
public:
    bool start(QString* error)
    {
        GError* parseError = nullptr;
        m_pipeline = gst_parse_launch("pulsesrc device=@DEFAULT_MONITOR@ buffer-time=20000 latency-time=5000 ! audioconvert ! "
                                      "audioresample ! audio/x-raw,format=S16LE,rate=48000,channels=1 ! "
                                      "appsink name=monitor sync=false max-buffers=400 drop=true",
                                      &parseError);
        if (!m_pipeline) {
            *error = QString::fromUtf8(parseError ? parseError->message : "no pipeline");
            g_clear_error(&parseError);
            return false;
        }
        m_sink = gst_bin_get_by_name(GST_BIN(m_pipeline), "monitor");
        if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            *error = QStringLiteral("the sound server's monitor could not be opened");
            return false;
        }
        return true;
    }
    ~SinkMonitor()
    {
        if (m_sink)
            gst_object_unref(m_sink);
        if (m_pipeline) {
            gst_element_set_state(m_pipeline, GST_STATE_NULL);
            gst_object_unref(m_pipeline);
        }
    }
    // What arrived since the last call.
    QByteArray take()
    {
        QByteArray out;
        while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(m_sink), 0)) {
            GstBuffer* buffer = gst_sample_get_buffer(sample);
            GstMapInfo map;
            if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                out.append(reinterpret_cast<const char*>(map.data), qsizetype(map.size));
                gst_buffer_unmap(buffer, &map);
            }
            gst_sample_unref(sample);
        }
        return out;
    }

private:
    GstElement* m_pipeline = nullptr;
    GstElement* m_sink = nullptr;
};

// One press's stages, ms from the press (-1: not reached).
struct Press {
    double granted = -1, produced = -1, consumed = -1, firstAudio = -1, tone = -1, played = -1;
};

// The speaker's chat cut: the longest silence of his tone at the listener and the time his own
// producer was gone (ms).
struct Drop {
    double listenerSilence = -1, speakerMicGone = 0;
};

void printStages(const char* title, const std::vector<Press>& presses, const char* lastStage)
{
    const auto column = [&](double Press::*field) {
        std::vector<double> v;
        for (const Press& p : presses)
            v.push_back(p.*field);
        return v;
    };
    std::printf("%s: median (worst) ms from the press over %zu presses\n", title, presses.size());
    for (const auto& [name, field] : std::vector<std::pair<const char*, double Press::*>>{
             {"queue grant", &Press::granted}, {"capture + produce", &Press::produced},
             {"consume", &Press::consumed}, {"receive buffer + decode", &Press::firstAudio},
             {"tone decoded", &Press::tone}, {lastStage, &Press::played}})
        std::printf("  %-24s %7.0f (%.0f)\n", name, median(column(field)), maximum(column(field)));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("MORVEX_DATA_DIR"))
        qputenv("MORVEX_DATA_DIR", MORVEX_DATA_DIR_DEFAULT);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int sessions = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 10;
    const int pressesPerSession = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 3;
    const bool trace = args.contains(QStringLiteral("trace"));
    const bool pulse = args.contains(QStringLiteral("pulse"));
    webrtc::MediaSettings settings = MediaE2e::testMedia();
    settings.testToneHz = kToneHz;
    settings.sinks = pulse ? webrtc::MediaSettings::Sinks::System : webrtc::MediaSettings::Sinks::Capture;
    MediaE2e env;
    QString error;
    if (!env.start(settings, &error))
        return fail(error);
    TestBackend& backend = *env.backend;
    SinkMonitor monitor;
    if (pulse && !monitor.start(&error))
        return fail(error);
    // What the output gives for the press: the capture sink's record, or the sound server's sink.
    const auto takeOutput = [&monitor, pulse] { return pulse ? monitor.take() : webrtc::Engine::instance().takePlayedAudio(); };
    auto devices = std::make_shared<MediaDevicesBloc>();
    devices->add(MediaDeviceLoadDevices{});
    if (!QTest::qWaitFor([&] { return devices->state().selectedAudioInput.has_value(); }, 10000))
        return fail(QStringLiteral("no microphone"));

    // A plain event loop until done() holds, as the program runs: QTest::qWaitFor sleeps 10 ms
    // between its rounds of events, which would add to every hop measured here.
    const auto runUntil = [](const std::function<bool()>& done, const std::function<void()>& each, int timeoutMs) {
        QElapsedTimer limit;
        limit.start();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (each)
                each();
            if (done() || limit.elapsed() > timeoutMs)
                loop.quit();
        });
        poll.start(1);
        loop.exec();
        return done();
    };

    std::vector<Press> first, later;
    std::vector<Drop> drops;
    for (int s = 0; s < sessions; ++s) {
        backend.control("POST", QStringLiteral("/__test/reset"));
        backend.control("POST", QStringLiteral("/__test/room/config"), QJsonObject{{QStringLiteral("returningKeepsId"), true}});
        JoinedRoom::resetStores();
        JoinedRoom room(backend);
        if (!room.enter(JoinedRoom::fastTimings(), kSpeaker))
            return fail(QStringLiteral("the room was not entered"));
        EngineRoomMediaFactory factory = MediaE2e::factoryFor(backend, devices);
        auto speaker = factory.create(kMediaRoom, kSpeaker);
        room.bloc->setRoomClientRepository(speaker);
        speaker->join();
        auto listener = factory.create(kMediaRoom, kListener);
        listener->join();
        const auto joined = [&](const QString& peer) {
            return backend.sfuPeer(kMediaRoom, peer).value(QStringLiteral("joined")).toBool();
        };
        if (!QTest::qWaitFor([&] { return joined(kSpeaker) && joined(kListener) && !speaker->isJoinInProgress()
                                          && !listener->isJoinInProgress(); }, 20000))
            return fail(QStringLiteral("the media clients did not join"));
        backend.control("POST", QStringLiteral("/__test/room/mic"),
                        QJsonObject{{QStringLiteral("speakers"), QJsonArray{}}, {QStringLiteral("micQueue"), QJsonArray{}}});
        QTest::qWait(300);

        std::shared_ptr<webrtc::MediaStreamTrack> track;
        for (int p = 0; p < pressesPerSession; ++p) {
            Press press;
            QElapsedTimer clock;
            const auto now = [&clock] { return double(clock.nsecsElapsed()) / 1e6; };
            QMetaObject::Connection tap;
            QObject context;
            QObject::connect(room.bloc.get(), &BlocBase::stateChanged, &context, [&] {
                if (press.granted < 0 && room.bloc->speakerQueue.contains(room.ownId))
                    press.granted = now();
            });
            QObject::connect(speaker.get(), &RoomClientRepository::micProducerChanged, &context, [&] {
                if (press.produced < 0 && speaker->hasActiveMicProducer())
                    press.produced = now();
            });
            QObject::connect(listener->peersBloc(), &BlocBase::stateChanged, &context, [&] {
                if (press.consumed >= 0)
                    return;
                track = heardTrack(*listener);
                if (!track)
                    return;
                press.consumed = now();
                tap = QObject::connect(track.get(), &webrtc::MediaStreamTrack::audioSamples, &context,
                    [&](const QByteArray& chunk, int, int) {
                        if (press.firstAudio < 0)
                            press.firstAudio = now();
                        if (press.tone < 0 && level(chunk) > 2000)
                            press.tone = now();
                    });
                track->setAudioSampleTapEnabled(true);
            });

            std::vector<std::pair<double, QString>> lines;
            const ConsoleSink quiet = setConsoleSink([&](const QString& line) {
                if (trace && clock.isValid())
                    lines.emplace_back(now(), line.left(160));
            });
            (void)takeOutput();
            // The output comes in pieces of any size (a sound server's monitor gives 5 ms ones):
            // the 10 ms blocks are cut from what has arrived so far.
            QByteArray pending;
            clock.start();
            room.bloc->requestMic(); // what the talk button's handler asks of the controller
            runUntil([&] { return press.played >= 0 || now() > 20000; }, [&] {
                pending += takeOutput();
                qsizetype at = 0;
                for (; press.played < 0 && at + 960 <= pending.size(); at += 960) {
                    if (level(pending.mid(at, 960)) > 2000)
                        press.played = now();
                }
                pending.remove(0, at);
            }, 21000);
            if (track)
                track->setAudioSampleTapEnabled(false);
            QObject::disconnect(tap);
            setConsoleSink(quiet);
            (p == 0 ? first : later).push_back(press);
            for (const auto& [at, line] : lines)
                std::printf("  %7.1f %s\n", at, qPrintable(line));
            std::printf("session %d press %d: granted %.0f, producer %.0f, consumer %.0f, first audio %.0f, tone %.0f, played %.0f ms\n",
                        s + 1, p + 1, press.granted, press.produced, press.consumed, press.firstAudio, press.tone, press.played);
            std::fflush(stdout);
            if (p + 1 == pressesPerSession)
                break;
            // The turn given back: the producer and the listener's consumer go before the next press.
            room.bloc->requestMic();
            if (!QTest::qWaitFor([&] { return !speaker->hasActiveMicProducer() && !heardTrack(*listener); }, 20000))
                return fail(QStringLiteral("the turn was not given back"));
            QTest::qWait(300);
        }

        // The drop case: the speaker's chat cut while his media connection holds.
        if (track) {
            Drop drop;
            QElapsedTimer clock;
            clock.start();
            double lastTone = 0, longest = 0, micGoneAt = -1;
            QObject context;
            QObject::connect(track.get(), &webrtc::MediaStreamTrack::audioSamples, &context,
                [&](const QByteArray& chunk, int, int) {
                    if (level(chunk) <= 2000)
                        return;
                    const double at = double(clock.nsecsElapsed()) / 1e6;
                    longest = std::max(longest, at - lastTone);
                    lastTone = at;
                });
            QObject::connect(speaker.get(), &RoomClientRepository::micProducerChanged, &context, [&] {
                const double at = double(clock.nsecsElapsed()) / 1e6;
                if (!speaker->hasActiveMicProducer() && micGoneAt < 0)
                    micGoneAt = at;
                else if (speaker->hasActiveMicProducer() && micGoneAt >= 0) {
                    drop.speakerMicGone += at - micGoneAt;
                    micGoneAt = -1;
                }
            });
            track->setAudioSampleTapEnabled(true);
            const QString socket = room.repo->socket(false)->id();
            backend.control("POST", QStringLiteral("/__test/drop"), QJsonObject{{QStringLiteral("socket"), socket}});
            const bool away = runUntil([&] { return room.bloc->connectionState != QLatin1String("CONNECTED"); }, {}, 15000);
            const bool back = away && runUntil([&] { return room.bloc->connectionState == QLatin1String("CONNECTED")
                                                            && room.repo->socket(false)->id() != socket; }, {}, 30000);
            const double backAt = double(clock.nsecsElapsed()) / 1e6;
            runUntil([&] { return double(clock.nsecsElapsed()) / 1e6 > backAt + 1000; }, {}, 2000);
            track->setAudioSampleTapEnabled(false);
            const double end = double(clock.nsecsElapsed()) / 1e6;
            longest = std::max(longest, end - lastTone);
            if (micGoneAt >= 0)
                drop.speakerMicGone += end - micGoneAt;
            drop.listenerSilence = back ? longest : -1;
            drops.push_back(drop);
            std::printf("session %d drop: chat back after %.0f ms, longest silence at the listener %.0f ms, speaker's producer gone %.0f ms\n",
                        s + 1, backAt, drop.listenerSilence, drop.speakerMicGone);
            std::fflush(stdout);
        }
        speaker->dispose();
        listener->dispose();
        room.leave();
        (void)QTest::qWaitFor([&] { return backend.sfuPeer(kMediaRoom, kSpeaker).isEmpty()
                                     && backend.sfuPeer(kMediaRoom, kListener).isEmpty(); }, 20000);
    }

    const char* lastStage = pulse ? "mix + sound server" : "mix + sink";
    printStages("first presses", first, lastStage);
    printStages("later presses", later, lastStage);
    std::vector<double> silence, gone;
    for (const Drop& d : drops) {
        silence.push_back(d.listenerSilence);
        gone.push_back(d.speakerMicGone);
    }
    std::printf("speaker's chat cut, media held: median (worst) ms over %zu cuts\n", drops.size());
    std::printf("  %-24s %7.0f (%.0f)\n", "silence at the listener", median(silence), maximum(silence));
    std::printf("  %-24s %7.0f (%.0f)\n", "speaker's producer gone", median(gone), maximum(gone));
    return 0;
}
