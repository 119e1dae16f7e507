// The whole program in a busy room: started as the host program starts it (the language and the
// terms already chosen) against the test backend with its media server and the demo room's scripted speaker, it
// goes from the lobby into a room through its own controls (a country card, a room card, a name in
// the entry dialog, the enter button) and then prints
//   - the room at rest: resident memory by kind, CPU share of one core and frames/s;
//   - a burst the backend sends to the room (500 members and 5,000 public messages, or 2,000 and
//     20,000 with --large): the time until the views settled (the room controller holds every
//     member and message, and the window has drawn a frame with them), the client's CPU time, the
//     peak and the after-burst resident memory by kind, and the room at rest again after it;
//   - a soak of steady traffic (20 public messages a second, two members in and two out each
//     second, every member staying ten seconds): resident memory by kind at each minute and the
//     CPU share of one core over the soak;
//   - last, the memory after a collection of the script engine's heap and after the allocator gave
//     back its free memory, to tell their share of the anonymous memory.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" build/rel-bench/bench/app_room_bench [soak seconds] [--large] [--no-speaker] [--at-rest]
//
// Before the program starts, the floor (floor_bench beside this program: a bare client taking the
// same burst from its own backend) runs once, and its figures are printed beside the burst's.
// --no-speaker leaves out the demo room's scripted speaker, to tell its share of the figures.
// --at-rest stops after the room at rest without tearing anything down, so that a profile of the
// run holds what the program runs from its start to a room at rest (scripts/startup-symbols).
//
// Without DISPLAY the windows are offscreen, drawn by Qt Quick's software renderer; on a display they
// draw as the program draws there (OpenGL unless QT_QUICK_BACKEND says otherwise).
// The backend's control calls and the memory readings run in this process too; the readings taken
// during the burst are timed on their own thread clock and left out of the burst's CPU time.

#include "app_driver.h"
#include "bench_app.h"
#include "bench_support.h"

#include "core/functions/console.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/room_context.h"

#include "host_start.h"
#include "plugin_registrant.h"
#include "quick_probe.h"
#include "test_backend.h"
#include "window_kit.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

// The window kit's table, looked up by name in the running program by the application.
extern "C" __attribute__((visibility("default"))) const MorvexWindowKitApi* morvex_window_kit_api()
{
    return host::WindowKit::api();
}

namespace {

using app_driver::shown;
using app_driver::shownIn;

constexpr int kStepMs = 30000;

int fail(const QString& what)
{
    std::fprintf(stderr, "app_room_bench: %s\n", qPrintable(what));
    std::fflush(stderr);
    morvex_app_stop();
    return 1;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A tap on the first shown item of that name once it appears and stands still.
bool tapShown(QQuickWindow* window, const QString& name)
{
    QQuickItem* item = nullptr;
    return QTest::qWaitFor([&] { return (item = shown(window, name)) != nullptr; }, kStepMs) && quick_probe::tap(item, Qt::LeftButton, kStepMs);
}

// Page transitions over, so that a tap lands where the item is drawn.
bool pagesSettled(QQuickWindow* window)
{
    return QTest::qWaitFor([&] {
        QQuickItem* stack = shown(window, QStringLiteral("pageStack"));
        return stack && !stack->property("busy").toBool();
    }, kStepMs);
}

// From the lobby to the room window, as a person goes: a country's rooms, a room card, a name in
// the entry dialog and the enter button. Empty when the room window is up, else the step that failed.
QString enterRoom(QQuickWindow* window, const QString& name)
{
    const auto shownCards = [&](const char* list, const char* card) {
        return shownIn(window, QString::fromLatin1(list), QString::fromLatin1(card));
    };
    if (!QTest::qWaitFor([&] { return shownCards("groupList", "groupCard").size() > 1; }, kStepMs))
        return QStringLiteral("no country cards in the lobby");
    if (!pagesSettled(window) || !quick_probe::tap(shownCards("groupList", "groupCard").at(1), Qt::LeftButton, kStepMs))
        return QStringLiteral("the country card could not be tapped");
    if (!QTest::qWaitFor([&] { return !shownCards("roomList", "roomCard").isEmpty(); }, kStepMs))
        return QStringLiteral("no room cards");
    auto* roomName = shownCards("roomList", "roomCard").first()->findChild<QQuickItem*>(QStringLiteral("roomName"));
    if (!pagesSettled(window) || !quick_probe::tap(roomName, Qt::LeftButton, kStepMs))
        return QStringLiteral("the room card could not be tapped");
    if (!tapShown(window, QStringLiteral("userNameField")))
        return QStringLiteral("no name field in the entry dialog");
    QQuickItem* field = shown(window, QStringLiteral("userNameField"));
    if (!QTest::qWaitFor([&] { return field->hasActiveFocus(); }, kStepMs))
        return QStringLiteral("the name field took no focus");
    for (const QChar c : name)
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    if (!QTest::qWaitFor([&] { return field->property("text").toString() == name; }, kStepMs))
        return QStringLiteral("the name was not typed");
    if (!tapShown(window, QStringLiteral("entryEnter")))
        return QStringLiteral("no enter button");
    if (!QTest::qWaitFor([&] { return shown(window, QStringLiteral("composerField")) && RoomContext::current()
                                      && !RoomSession::instance().joinedUsers.isEmpty(); }, kStepMs))
        return QStringLiteral("the room window did not open");
    return {};
}

// What the C allocator hands out, in every arena and in its own mappings: tells the program's
// own data from other anonymous memory (the script engine's heap, stacks, renderer buffers).
void printAllocated(const char* indent)
{
    const struct mallinfo2 info = mallinfo2();
    constexpr double kMiB = 1024.0 * 1024.0;
    std::printf("%smalloc: %.1f MiB in use (%.1f MiB of it in its own mappings), %.1f MiB taken from the system "
                "in all arenas, %.1f MiB of that free\n",
                indent, double(info.uordblks + info.hblkhd) / kMiB, double(info.hblkhd) / kMiB,
                double(info.arena + info.hblkhd) / kMiB, double(info.fordblks) / kMiB);
}

// The anonymous mappings that hold the most resident memory, with their sizes: a malloc arena of a
// thread lives in a 64 MiB reservation, a thread's stack in 8 MiB, other sizes are someone else's.
void printLargestAnonymous(const char* indent)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return;
    struct Mapping {
        double sizeMiB = 0;
        double residentMiB = 0;
    };
    QList<Mapping> anonymous;
    bool inAnonymous = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        if (line.contains('-') && !line.endsWith("kB") && !line.isEmpty() && std::isxdigit(static_cast<unsigned char>(line.at(0)))) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            inAnonymous = fields.size() <= 5;
            if (inAnonymous) {
                const QList<QByteArray> range = fields.at(0).split('-');
                anonymous << Mapping{double(range.value(1).toULongLong(nullptr, 16) - range.value(0).toULongLong(nullptr, 16))
                                         / (1024.0 * 1024.0)};
            }
        } else if (inAnonymous && line.startsWith("Rss:")) {
            anonymous.last().residentMiB = line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    std::sort(anonymous.begin(), anonymous.end(), [](const Mapping& a, const Mapping& b) { return a.residentMiB > b.residentMiB; });
    std::printf("%s%lld anonymous mappings; the largest (MiB resident/mapped):", indent,
                static_cast<long long>(anonymous.size()));
    for (qsizetype i = 0; i < std::min<qsizetype>(8, anonymous.size()); ++i)
        std::printf(" %.1f/%.1f", anonymous.at(i).residentMiB, anonymous.at(i).sizeMiB);
    std::printf("\n");
}

// Frames drawn and CPU used over some seconds of the window at rest.
void atRest(QQuickWindow* window, const char* label, int seconds)
{
    const bench::FrameCounter frames(window);
    const double cpuBefore = bench::cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    bench::runEventLoopFor(seconds * 1000);
    const double elapsed = double(wall.elapsed()) / 1000.0;
    std::printf("%s (%d s): %.1f %% of a core, %.1f frames/s\n", label, seconds,
                100.0 * (bench::cpuSeconds() - cpuBefore) / elapsed, double(frames.frames()) / elapsed);
    bench::printResidentByKind("    ", bench::residentByKind());
    printAllocated("    ");
    std::fflush(stdout);
}

qsizetype listRows(QQuickWindow* window)
{
    QQuickItem* list = shown(window, QStringLiteral("messagesList"));
    return list ? list->property("count").toLongLong() : -1;
}

// The floor's figures for the same burst: floor_bench's lines, run as a program of its own so that
// nothing of this one is loaded in it.
struct FloorFigures {
    QString hadThemAll; // "client had them all after ... ms (...)"
    QString peak;       // "peak resident memory ... MiB (...)"
};

FloorFigures runFloor(int users, int messages)
{
    FloorFigures figures;
    QProcess floor;
    floor.setProcessChannelMode(QProcess::SeparateChannels);
    floor.start(QCoreApplication::applicationDirPath() + QStringLiteral("/floor_bench"),
                {QString::number(users), QString::number(messages)});
    if (!floor.waitForFinished(600000) || floor.exitCode() != 0) {
        figures.hadThemAll = QStringLiteral("did not run: ") + floor.errorString();
        return figures;
    }
    for (const QByteArray& raw : floor.readAllStandardOutput().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1String("client had them all after")))
            figures.hadThemAll = line.mid(int(qstrlen("client had them all after"))).trimmed();
        else if (line.startsWith(QLatin1String("peak resident memory")))
            figures.peak = line.mid(int(qstrlen("peak resident memory"))).trimmed();
    }
    return figures;
}

// Members and messages of the burst; the soak numbers its own far beyond them.
void burst(TestBackend& backend, QQuickWindow* window, int users, int messages, const FloorFigures& floor)
{
    ChatBloc& bloc = *RoomContext::current();
    const int usersBefore = int(RoomSession::instance().joinedUsers.size());
    const QString lastKey = QStringLiteral("bench-m-%1").arg(messages - 1);
    const auto done = [&] {
        const auto& msgs = bloc.publicChatMessages;
        return int(RoomSession::instance().joinedUsers.size()) >= usersBefore + users
               && (messages == 0 || (!msgs.isEmpty() && msgs.last().key == lastKey));
    };

    // The peak by kind: the reading with the most resident memory, every half second.
    bench::ResidentByKind peak = bench::residentByKind();
    double samplingCpu = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const double before = threadCpuSeconds();
        const bench::ResidentByKind now = bench::residentByKind();
        if (now.totalMiB() > peak.totalMiB())
            peak = now;
        samplingCpu += threadCpuSeconds() - before;
    });
    sampler.start(500);

    const double cpuBefore = bench::cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    backend.control("POST", QStringLiteral("/__test/bench/burst"),
                    QJsonObject{{QStringLiteral("users"), users}, {QStringLiteral("messages"), messages}}, 600000);
    const qint64 emittedMs = clock.elapsed();
    const bool arrived = QTest::qWaitFor(done, 600000);
    const qint64 processedMs = clock.elapsed();
    const bool drawn = bench::drawnAfterQueued(window);
    const qint64 settledMs = clock.elapsed();
    sampler.stop();
    const double burstCpu = bench::cpuSeconds() - cpuBefore - samplingCpu;
    const bench::ResidentByKind after = bench::residentByKind();
    if (after.totalMiB() > peak.totalMiB())
        peak = after;

    std::printf("burst: %d members and %d public messages sent by the backend to the room\n", users, messages);
    if (!arrived)
        std::printf("  NOT everything arrived in 10 minutes: %lld members, last message %s\n",
                    static_cast<long long>(RoomSession::instance().joinedUsers.size()),
                    bloc.publicChatMessages.isEmpty() ? "none" : qPrintable(bloc.publicChatMessages.last().key.value_or(QString())));
    std::printf("  backend emitted everything after   %lld ms\n", static_cast<long long>(emittedMs));
    std::printf("  controller had them all after      %lld ms\n", static_cast<long long>(processedMs));
    std::printf("  floor: a bare client had them all  %s\n", qPrintable(floor.hadThemAll));
    std::printf("  views settled after                %lld ms%s\n", static_cast<long long>(settledMs),
                drawn ? "" : " (NO frame drawn after the last rows)");
    std::printf("  client CPU time for the burst      %.0f ms (%.0f ms of memory readings left out)\n",
                burstCpu * 1000.0, samplingCpu * 1000.0);
    std::printf("  rows in the message list           %lld, members %lld\n", static_cast<long long>(listRows(window)),
                static_cast<long long>(RoomSession::instance().joinedUsers.size()));
    std::printf("  peak resident memory (getrusage)   %.1f MiB\n", bench::peakRssKb() / 1024.0);
    std::printf("  floor: peak resident memory        %s\n", qPrintable(floor.peak));
    bench::printResidentByKind("  peak reading:   ", peak);
    bench::printResidentByKind("  after settling: ", after);
    printAllocated("                  ");
    printLargestAnonymous("                  ");
    std::fflush(stdout);
}

// Steady traffic in one-second rounds, numbered on from the burst's members and messages.
void soak(TestBackend& backend, QQuickWindow* window, int seconds)
{
    constexpr int kMessagesPerRound = 20;
    constexpr int kMembersPerRound = 2;
    constexpr int kRoundsAMemberStays = 10;
    constexpr int kFirstMember = 1000000;
    constexpr int kFirstMessage = 1000000;
    std::printf("soak: %d s, %d public messages and %d members in and out a second\n", seconds, kMessagesPerRound,
                kMembersPerRound);
    bench::printResidentByKind("  start:      ", bench::residentByKind());
    std::fflush(stdout);
    const bench::FrameCounter frames(window);
    const double cpuBefore = bench::cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    int round = 0;
    for (int mark = 1; round < seconds; ++mark) {
        const int markRound = std::min(seconds, mark * 60);
        while (round < markRound) {
            QJsonObject body{{QStringLiteral("users"), kMembersPerRound},
                             {QStringLiteral("userFrom"), kFirstMember + round * kMembersPerRound},
                             {QStringLiteral("messages"), kMessagesPerRound},
                             {QStringLiteral("from"), kFirstMessage + round * kMessagesPerRound}};
            if (round >= kRoundsAMemberStays) {
                body.insert(QStringLiteral("leaving"), kMembersPerRound);
                body.insert(QStringLiteral("leaveFrom"), kFirstMember + (round - kRoundsAMemberStays) * kMembersPerRound);
            }
            backend.control("POST", QStringLiteral("/__test/bench/burst"), body);
            ++round;
            bench::runEventLoopFor(int(std::max<qint64>(1, round * 1000LL - clock.elapsed())));
        }
        const QByteArray label = "  after " + QByteArray::number(round) + " s: ";
        bench::printResidentByKind(label.constData(), bench::residentByKind());
        printAllocated("      ");
        printLargestAnonymous("      ");
        std::printf("      %lld rows in the message list, %lld message records, %lld members\n",
                    static_cast<long long>(listRows(window)),
                    static_cast<long long>(RoomContext::current()->publicChatMessages.size()),
                    static_cast<long long>(RoomSession::instance().joinedUsers.size()));
        std::fflush(stdout);
    }
    const double elapsed = double(clock.elapsed()) / 1000.0;
    std::printf("  over the soak (%.0f s): %.1f %% of a core, %.1f frames/s\n", elapsed,
                100.0 * (bench::cpuSeconds() - cpuBefore) / elapsed, double(frames.frames()) / elapsed);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> probe = host::answerRendererProbe(argc, argv))
        return *probe;
    bench::useMeasuringSetup(MORVEX_DATA_DIR_DEFAULT, MORVEX_SOURCE_DIR_DEFAULT);
    int soakSeconds = 60;
    bool large = false;
    bool speaker = true;
    bool atRestOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--large") == 0)
            large = true;
        else if (qstrcmp(argv[i], "--at-rest") == 0)
            atRestOnly = true;
        else if (qstrcmp(argv[i], "--no-speaker") == 0)
            speaker = false;
        else
            soakSeconds = std::max(0, QByteArray(argv[i]).toInt());
    }

    // As the host program makes it, the window kit offered.
    host::prepareProcess();
    host::RendererStart renderer(host::ownRendererProbe(), host::rendererCacheFile());
    QGuiApplication app(argc, argv);
    host::nameApplication();
    const QByteArray glRenderer = renderer.afterApplication();
    const int users = large ? 2000 : 500;
    const int messages = large ? 20000 : 5000;
    const FloorFigures floor = runFloor(users, messages);
    HostPluginRegistry plugins;
    registerPlugins(plugins);
    // The program's own console lines would dominate the output; only the figures are printed.
    setConsoleSink([](const QString&) {});
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg || type == QtCriticalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    // The backend as scripts/run starts it: with the media server and the demo room's speaker.
    if (speaker)
        qputenv("MORVEX_SCRIPTED_SPEAKER_ROOM", "room-1");
    TestBackend backend(TestBackend::withMedia());
    qunsetenv("MORVEX_SCRIPTED_SPEAKER_ROOM");
    if (!backend.isRunning())
        return fail(backend.errorString());
    app_driver::pointAt(backend);
    qputenv("MORVEX_MEDIA_PORT", QByteArray::number(backend.mediaPort()));
    qputenv("MORVEX_MEDIA_CA_FILE", backend.mediaCaFile().toUtf8());
    QTemporaryDir home;
    app_driver::useHome(home.path());

    if (!bench::storeFirstStartChoices())
        return fail(QStringLiteral("the first start's choices were not stored"));

    const std::string data = qEnvironmentVariable("MORVEX_DATA_DIR").toStdString();
    QElapsedTimer clock;
    clock.start();
    if (morvex_app_start(data.c_str(), 0, nullptr) != 0)
        return fail(QStringLiteral("the program did not start"));
    QQuickWindow* window = nullptr;
    if (!QTest::qWaitFor([&] { return (window = app_driver::shellWindow()) && window->isVisible(); }, kStepMs))
        return fail(QStringLiteral("no window"));
    std::printf("app_room_bench: the whole program in a room, %s, %s%s%s%s\n", bench::rendererName(window),
                qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "on the X display",
                glRenderer.isEmpty() ? "" : ", the system's OpenGL: ", glRenderer.constData(),
                renderer.withoutOpenGl() ? " (not loaded into the program)" : "");
    if (const QString error = enterRoom(window, QStringLiteral("Bench")); !error.isEmpty())
        return fail(error);
    std::printf("in the room after %lld ms from the start (%lld members, %lld rows)\n",
                static_cast<long long>(clock.elapsed()), static_cast<long long>(RoomSession::instance().joinedUsers.size()),
                static_cast<long long>(listRows(window)));

    // Whatever the entry started (media, pictures, the opening rows) has ended after a few seconds.
    QTest::qWait(5000);
    atRest(window, "room at rest", 10);
    if (atRestOnly) {
        std::fflush(stdout);
        std::_Exit(0);
    }
    burst(backend, window, users, messages, floor);
    QTest::qWait(3000);
    atRest(window, "room at rest after the burst", 10);
    if (soakSeconds > 0)
        soak(backend, window, soakSeconds);

    // How much of the anonymous memory is the script engine's garbage: the same reading after a
    // collection the engine was not waiting for.
    if (QQmlEngine* engine = qmlEngine(shown(window, QStringLiteral("messagesList")))) {
        engine->collectGarbage();
        QTest::qWait(2000);
        std::printf("after a forced collection of the script engine's heap:\n");
        bench::printResidentByKind("    ", bench::residentByKind());
        printAllocated("    ");
    }
    // And of the allocator's free memory: what it gives back was freed but still resident.
    malloc_trim(0);
    std::printf("after malloc_trim:\n");
    bench::printResidentByKind("    ", bench::residentByKind());
    printAllocated("    ");
    printLargestAnonymous("    ");
    std::fflush(stdout);

    morvex_app_stop();
    return 0;
}
