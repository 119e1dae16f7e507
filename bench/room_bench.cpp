// Room benchmark: enters the test backend's room through the real room controller, opens the
// room window offscreen, has the backend announce 500 members and send 5,000 public messages,
// and prints the time until the controller has them all, the peak resident memory and the frame
// time while the message list scrolls; last, the processor time and memory of a media client
// receiving 10 audio streams through the backend's SFU. The soak mode instead keeps a steady load for some minutes
// (20 public messages a second, two members entering and two leaving each second) and prints the
// resident memory every minute.
//
//   build/dev/bench/room_bench [users] [messages] [--no-media]
//   build/dev/bench/room_bench --soak [minutes]
//   build/dev/bench/room_bench --at-rest
// --at-rest prints the room at rest and stops there without tearing anything down, so that a
// profile of the run holds what a room runs from the start to rest (scripts/startup-symbols).

#include "bench_support.h"
#include "bench_room.h"

#include "core/functions/console.h"
#include "core/localization/localization.h"
#include "core/widgets/fonts.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/is_left_cubit.h"
#include "features/chat/presentation/controllers/room_req_cubit.h"
#include "features/chat/presentation/controllers/room_title_cubit.h"
#include "features/room/engine_room_media_factory.h"
#include "features/room/room_media_ports.h"
#include "features/root/root_providers.h"
#include "engine.h"
#include "media_stream.h"
#include "media_stream_track.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(Morvex_RoomPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomMessagesPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomUsersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomComposerPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_ChatControllersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

namespace {

QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Steady traffic in one-second rounds; members stay about ten seconds.
void soak(JoinedRoom& room, ChatBloc& bloc, int minutes)
{
    constexpr int kMessagesPerRound = 20;
    constexpr int kMembersPerRound = 2;
    constexpr int kRoundsAMemberStays = 10;
    std::printf("room_bench soak: %d minutes, %d public messages and %d members in and out a second\n", minutes,
                kMessagesPerRound, kMembersPerRound);
    std::printf("  start: resident %.1f MiB\n", bench::residentMiB());
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    int round = 0;
    double lastMiB = bench::residentMiB();
    qsizetype lastRows = bloc.listRoomMsg.size();
    for (int minute = 1; minute <= minutes; ++minute) {
        while (clock.elapsed() < minute * 60000LL) {
            QJsonObject body{{QStringLiteral("users"), kMembersPerRound},
                             {QStringLiteral("userFrom"), round * kMembersPerRound},
                             {QStringLiteral("messages"), kMessagesPerRound},
                             {QStringLiteral("from"), round * kMessagesPerRound}};
            if (round >= kRoundsAMemberStays) {
                body.insert(QStringLiteral("leaving"), kMembersPerRound);
                body.insert(QStringLiteral("leaveFrom"), (round - kRoundsAMemberStays) * kMembersPerRound);
            }
            room.control("POST", QStringLiteral("/__test/bench/burst"), body);
            ++round;
            QTest::qWait(int(std::max<qint64>(1, round * 1000LL - clock.elapsed())));
        }
        const double mib = bench::residentMiB();
        // The rows shown keep every message; the records beside them only the newest.
        const qsizetype rows = bloc.listRoomMsg.size();
        std::printf("  minute %2d: resident %.1f MiB (%+.1f), %lld rows shown, %lld message records kept, %lld members, "
                    "%.1f KiB per added row\n",
                    minute, mib, mib - lastMiB, static_cast<long long>(rows),
                    static_cast<long long>(bloc.publicChatMessages.size()),
                    static_cast<long long>(RoomSession::instance().joinedUsers.size()),
                    rows > lastRows ? (mib - lastMiB) * 1024.0 / double(rows - lastRows) : 0.0);
        std::fflush(stdout);
        lastMiB = mib;
        lastRows = rows;
    }
}

int fail(const char* what)
{
    std::fprintf(stderr, "room_bench: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("MORVEX_DATA_DIR"))
        qputenv("MORVEX_DATA_DIR", MORVEX_DATA_DIR_DEFAULT);
    if (qEnvironmentVariableIsEmpty("MORVEX_SOURCE_DIR"))
        qputenv("MORVEX_SOURCE_DIR", MORVEX_SOURCE_DIR_DEFAULT);
    QGuiApplication app(argc, argv);
    const bool soaking = argc > 1 && QByteArray(argv[1]) == "--soak";
    const bool atRestOnly = argc > 1 && QByteArray(argv[1]) == "--at-rest";
    // Profiles of the intake leave the media part out.
    const bool media = !(argc > 3 && QByteArray(argv[3]) == "--no-media");
    const int soakMinutes = soaking ? (argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 10) : 0;
    const int users = !soaking && argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 500;
    const int messages = !soaking && argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5000;
    // The room's own console lines would dominate the run; only the figures are printed.
    setConsoleSink([](const QString&) {});
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg || type == QtCriticalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    bench::RoomWindow bench;
    if (const QString error = bench.open(QSize(1002, 644)); !error.isEmpty())
        return fail(qPrintable(error));
    JoinedRoom& room = *bench.room;
    QQuickWindow& window = bench.window;
    std::unique_ptr<QQuickItem>& page = bench.page;
    window.show();
    QTest::qWait(500);
    if (soaking) {
        soak(room, *room.bloc, soakMinutes);
        page.reset();
        RoomContext::setCurrent(nullptr);
        room.leave();
        Localization::setCurrent(nullptr);
        return 0;
    }
    const long rssBefore = bench::peakRssKb();
    const bench::ResidentByKind atRest = bench::residentByKind();
    if (atRestOnly) {
        bench::printResidentByKind("room_bench: the room at rest: ", atRest);
        std::fflush(stdout);
        std::_Exit(0);
    }
    const int usersBefore = int(RoomSession::instance().joinedUsers.size());

    const QString lastKey = QStringLiteral("bench-m-%1").arg(messages - 1);
    const auto done = [&] {
        const auto& msgs = room.bloc->publicChatMessages;
        return int(RoomSession::instance().joinedUsers.size()) >= usersBefore + users &&
               (messages == 0 || (!msgs.isEmpty() && msgs.last().key == lastKey));
    };
    const double cpuBefore = bench::cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    room.control("POST", QStringLiteral("/__test/bench/burst"),
                 QJsonObject{{QStringLiteral("users"), users}, {QStringLiteral("messages"), messages}});
    const qint64 emittedMs = clock.elapsed();
    if (!QTest::qWaitFor(done, 600000))
        return fail("not every member and message arrived");
    const qint64 processedMs = clock.elapsed();
    const bool drawn = bench::drawnAfterQueued(&window);
    const qint64 settledMs = clock.elapsed();
    const double burstCpu = bench::cpuSeconds() - cpuBefore;

    // Frame time while the message list scrolls: each step moves the list and renders a frame.
    auto* list = qobject_cast<QQuickItem*>(findItem(window.contentItem(), QStringLiteral("messagesList")));
    const double listRows = list ? list->property("count").toDouble() : 0;
    const QList<double> frames = bench::scrollFrames(window, list);
    const auto pct = [&](double p) { return bench::percentile(frames, p); };
    double mean = 0;
    for (double f : frames)
        mean += f;
    mean = frames.isEmpty() ? 0 : mean / frames.size();

    std::printf("room_bench: %d members, %d public messages\n", users, messages);
    std::printf("  backend emitted everything after   %lld ms\n", static_cast<long long>(emittedMs));
    std::printf("  controller had them all after      %lld ms (%.1f messages/s, %.1f events/s)\n",
                static_cast<long long>(processedMs), processedMs > 0 ? messages * 1000.0 / processedMs : 0.0,
                processedMs > 0 ? (users + messages) * 1000.0 / processedMs : 0.0);
    std::printf("  views settled after                %lld ms%s\n", static_cast<long long>(settledMs),
                drawn ? "" : " (NO frame drawn after the last rows)");
    // The wall clock includes the backend's own time and is disturbed by a loaded machine.
    std::printf("  client CPU time for the burst      %.0f ms\n", burstCpu * 1000.0);
    std::printf("  rows in the message list           %.0f\n", listRows);
    std::printf("  peak resident memory               %.1f MiB (%.1f MiB before the burst)\n", bench::peakRssKb() / 1024.0,
                rssBefore / 1024.0);
    bench::printResidentByKind("  at rest before the burst: ", atRest);
    bench::printResidentByKind("  after the burst:          ", bench::residentByKind());
    std::printf("  scrolling frame time (%lld frames)  mean %.2f ms, median %.2f ms, p95 %.2f ms, max %.2f ms\n",
                static_cast<long long>(frames.size()), mean, pct(0.5), pct(0.95), frames.isEmpty() ? 0.0 : frames.last());
    std::fflush(stdout);

    // A voice room with 10 speakers: the backend's scripted speakers send 10 audio streams (their
    // encoders run in other processes) and one media client of the program receives and decodes
    // all of them. The sinks are silent (no sound device here), so playback itself is left out.
    if (media) {
        constexpr int kStreams = 10;
        const QString mediaRoom = QStringLiteral("bench-voice");
        QString error;
        if (!webrtc::Engine::initialize(&error))
            return fail(qPrintable(error));
        webrtc::MediaSettings media;
        media.sources = webrtc::MediaSettings::Sources::Test;
        media.sinks = webrtc::MediaSettings::Sinks::Fake;
        webrtc::Engine::instance().setSettings(media);
        qputenv("MORVEX_SCRIPTED_SPEAKER_ROOM", mediaRoom.toUtf8());
        qputenv("MORVEX_SCRIPTED_SPEAKERS", QByteArray::number(kStreams));
        TestBackend sfu(TestBackend::withMedia());
        qunsetenv("MORVEX_SCRIPTED_SPEAKER_ROOM");
        qunsetenv("MORVEX_SCRIPTED_SPEAKERS");
        if (!sfu.isRunning())
            return fail(qPrintable(sfu.errorString()));
        EngineRoomMediaFactory::Shared shared;
        shared.ports = std::make_shared<EngineRoomMediaPorts>(
            EngineRoomMediaPorts::Options{sfu.mediaBase(), sfu.mediaCaCertificates()});
        const double rssBeforeMedia = bench::residentMiB();
        const auto client = EngineRoomMediaFactory(shared).create(mediaRoom, QStringLiteral("Bench listener"));
        client->join();
        const auto heard = [&] {
            int streams = 0;
            for (const Peer& peer : client->peersBloc()->state().peers)
                streams += peer.audio && peer.audio->stream && !peer.audio->stream->audioTracks().isEmpty()
                    && !peer.audio->stream->audioTracks().first()->muted();
            return streams;
        };
        if (!QTest::qWaitFor([&] { return heard() == kStreams; }, 60000))
            return fail("the 10 audio streams did not all arrive");
        QTest::qWait(3000);
        constexpr int kMeasureMs = 20000;
        const auto cpuMs = [] {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
                + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
        };
        const double cpuBefore = cpuMs();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(kMeasureMs);
        const double cpuShare = (cpuMs() - cpuBefore) * 100.0 / double(wall.elapsed());
        std::printf("  %d consumed audio streams (%d s)    %.1f %% of a core, resident %.1f MiB (+%.1f MiB for the media)\n",
                    heard(), kMeasureMs / 1000, cpuShare, bench::residentMiB(), bench::residentMiB() - rssBeforeMedia);
        std::fflush(stdout);
        client->dispose();
    }

    page.reset();
    RoomContext::setCurrent(nullptr);
    room.leave();
    Localization::setCurrent(nullptr);
    return 0;
}
