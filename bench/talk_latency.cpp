// From the press of "talk" to the speaker's tone at a listener, through the program's own room
// controller and media clients and the test backend's chat server and SFU over loopback. The
// room's one microphone place is free, so the queue grants it at once. Each round starts from
// fresh media clients that joined as listeners, as after the room's entry.
//
// Phases (ms from the press): the grant seen by the controller, the microphone producer made
// (capture, produce request and answer), the listener's consumer accepted (SFU's newConsumer),
// the first decoded audio at the listener, the first decoded block that carries the tone, and the
// tone leaving the listener's playback mix (a capture sink that keeps the clock's time as a device
// does; a sound server adds its own buffer, 50 ms as the program sets it, after that).
//
// Prints figures and asserts nothing. Run by hand: talk_latency [rounds] [trace]; with "trace" the
// program's console lines of each round are printed with their time from the press.

#include "media_e2e.h"

#include "core/functions/console.h"

#include "media_stream.h"
#include "media_stream_track.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QJsonArray>
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kToneHz = 440;
const QString kMediaRoom = QStringLiteral("room-1");
const QString kSpeaker = QStringLiteral("Speaker");
const QString kListener = QStringLiteral("listener");

struct Round {
    double granted = -1, produced = -1, consumed = -1, firstAudio = -1, tone = -1, played = -1;
};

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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("MORVEX_DATA_DIR"))
        qputenv("MORVEX_DATA_DIR", MORVEX_DATA_DIR_DEFAULT);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 5;
    const bool trace = args.contains(QStringLiteral("trace"));
    webrtc::MediaSettings settings = MediaE2e::testMedia();
    settings.testToneHz = kToneHz;
    settings.sinks = webrtc::MediaSettings::Sinks::Capture;
    MediaE2e env;
    QString error;
    if (!env.start(settings, &error))
        return fail(error);
    TestBackend& backend = *env.backend;
    auto devices = std::make_shared<MediaDevicesBloc>();
    devices->add(MediaDeviceLoadDevices{});
    if (!QTest::qWaitFor([&] { return devices->state().selectedAudioInput.has_value(); }, 10000))
        return fail(QStringLiteral("no microphone"));

    std::vector<Round> results;
    for (int r = 0; r < rounds; ++r) {
        backend.control("POST", QStringLiteral("/__test/reset"));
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

        Round round;
        QElapsedTimer clock;
        const auto now = [&clock] { return double(clock.nsecsElapsed()) / 1e6; };
        std::shared_ptr<webrtc::MediaStreamTrack> track;
        QMetaObject::Connection tap;
        QObject context;
        QObject::connect(room.bloc.get(), &BlocBase::stateChanged, &context, [&] {
            if (round.granted < 0 && room.bloc->speakerQueue.contains(room.ownId))
                round.granted = now();
        });
        QObject::connect(speaker.get(), &RoomClientRepository::micProducerChanged, &context, [&] {
            if (round.produced < 0 && speaker->hasActiveMicProducer())
                round.produced = now();
        });
        QObject::connect(listener->peersBloc(), &BlocBase::stateChanged, &context, [&] {
            if (round.consumed >= 0)
                return;
            track = heardTrack(*listener);
            if (!track)
                return;
            round.consumed = now();
            tap = QObject::connect(track.get(), &webrtc::MediaStreamTrack::audioSamples, &context,
                [&](const QByteArray& chunk, int, int) {
                    if (round.firstAudio < 0)
                        round.firstAudio = now();
                    if (round.tone < 0 && level(chunk) > 2000)
                        round.tone = now();
                });
            track->setAudioSampleTapEnabled(true);
        });

        std::vector<std::pair<double, QString>> lines;
        const ConsoleSink quiet = setConsoleSink([&](const QString& line) {
            if (trace && clock.isValid())
                lines.emplace_back(now(), line.left(160));
        });
        (void)webrtc::Engine::instance().takePlayedAudio();
        clock.start();
        room.bloc->requestMic(); // what the talk button's handler asks of the controller
        // A plain event loop, as the program runs: QTest::qWaitFor sleeps 10 ms between its
        // rounds of events, which would add to every hop measured here.
        {
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                const QByteArray out = webrtc::Engine::instance().takePlayedAudio();
                for (qsizetype at = 0; round.played < 0 && at + 960 <= out.size(); at += 960) {
                    if (level(out.mid(at, 960)) > 2000)
                        round.played = now();
                }
                if (round.played >= 0 || now() > 20000)
                    loop.quit();
            });
            poll.start(1);
            loop.exec();
        }
        if (track)
            track->setAudioSampleTapEnabled(false);
        QObject::disconnect(tap);
        results.push_back(round);
        setConsoleSink(quiet);
        for (const auto& [at, line] : lines)
            std::printf("  %7.1f %s\n", at, qPrintable(line));
        std::printf("round %d: granted %.0f, producer %.0f, consumer %.0f, first audio %.0f, tone %.0f, played %.0f ms\n",
                    r + 1, round.granted, round.produced, round.consumed, round.firstAudio, round.tone, round.played);
        std::fflush(stdout);
        speaker->dispose();
        listener->dispose();
        room.leave();
        (void)QTest::qWaitFor([&] { return backend.sfuPeer(kMediaRoom, kSpeaker).isEmpty()
                                     && backend.sfuPeer(kMediaRoom, kListener).isEmpty(); }, 20000);
    }

    const auto column = [&](double Round::*field) {
        std::vector<double> v;
        for (const Round& r : results)
            v.push_back(r.*field);
        return v;
    };
    std::printf("median (max) ms from the press over %zu rounds:\n", results.size());
    for (const auto& [name, field] : std::vector<std::pair<const char*, double Round::*>>{
             {"granted", &Round::granted}, {"producer made", &Round::produced}, {"consumer accepted", &Round::consumed},
             {"first decoded audio", &Round::firstAudio}, {"tone decoded", &Round::tone},
             {"tone out of the mix", &Round::played}})
        std::printf("  %-20s %7.0f (%.0f)\n", name, median(column(field)), maximum(column(field)));
    return 0;
}
