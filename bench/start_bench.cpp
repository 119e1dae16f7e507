// Start-up benchmark: the whole program against the test backend, started again and again as a
// user starts it, each start a process of its own on one per-user folder (the language and the
// terms already chosen, so every start is a second start). For each start it prints the time from
// the process start to the first frame and to the lobby with its rooms drawn (the splash's holds
// included), then the resident memory and the idle CPU and frames in the lobby.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" build/dev/bench/start_bench [starts] [idle seconds]
//
// Without DISPLAY the windows are offscreen, drawn by Qt Quick's software renderer; on a display they
// draw as the program draws there (OpenGL unless QT_QUICK_BACKEND says otherwise).

#include "app_export.h"
#include "bench_app.h"
#include "host_start.h"
#include "bench_figures.h"

#include "core/functions/console.h"

#include "quick_probe.h"
#include "test_backend.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

// Milliseconds since this process was started by the system (not since main).
double sinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name (which may hold spaces): the start time is field 22.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();
    const double now = uptime.readAll().split(' ').value(0).toDouble();
    return (now - startTicks / double(sysconf(_SC_CLK_TCK))) * 1000.0;
}

QQuickWindow* shellWindow()
{
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (w->objectName() == QLatin1String("mainWindow"))
            return qobject_cast<QQuickWindow*>(w);
    }
    return nullptr;
}

bool lobbyFilled(QQuickWindow* window)
{
    QList<QQuickItem*> cards;
    if (QQuickItem* list = quick_probe::shown(window->contentItem(), QStringLiteral("groupList")))
        quick_probe::collect(list, QStringLiteral("groupCard"), cards);
    return std::any_of(cards.begin(), cards.end(), [](QQuickItem* card) { return card->isVisible(); });
}

// One start of the program in this process; prints "key=value" lines for the parent.
int runOnce(int argc, char** argv, bool seed, int idleSeconds)
{
    // As the host program starts.
    host::prepareProcess();
    host::RendererStart renderer(host::ownRendererProbe(), host::rendererCacheFile());
    QGuiApplication app(argc, argv);
    host::nameApplication();
    renderer.afterApplication();
    setConsoleSink([](const QString&) {});
    if (seed && !bench::storeFirstStartChoices())
        return 1;
    const std::string data = qEnvironmentVariable("MORVEX_DATA_DIR").toStdString();
    if (morvex_app_start(data.c_str(), 0, nullptr) != 0)
        return 1;
    double firstFrame = -1;
    double lobby = -1;
    QQuickWindow* window = nullptr;
    bool filled = false;
    if (!QTest::qWaitFor([&] {
            if (!window && (window = shellWindow())) {
                QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
                    if (firstFrame < 0)
                        firstFrame = sinceProcessStart();
                    if (filled && lobby < 0)
                        lobby = sinceProcessStart(); // the first frame that shows the rooms
                });
            }
            if (window && !filled && lobbyFilled(window))
                filled = true;
            return lobby >= 0;
        }, 60000))
        return 2;
    std::printf("first_frame_ms=%.0f\nlobby_ms=%.0f\n", firstFrame, lobby);

    // The lobby at rest: whatever the arrival started has ended after a few seconds.
    QTest::qWait(3000);
    const bench::FrameCounter frames(window);
    const double cpuBefore = bench::cpuSeconds();
    QTest::qWait(idleSeconds * 1000);
    std::printf("lobby_rss_mib=%.1f\nlobby_cpu_pct=%.1f\nlobby_fps=%.1f\n", bench::residentMiB(),
                100.0 * (bench::cpuSeconds() - cpuBefore) / idleSeconds, double(frames.frames()) / idleSeconds);
    std::fflush(stdout);
    morvex_app_stop();
    return 0;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> probe = host::answerRendererProbe(argc, argv))
        return *probe;
    bench::useMeasuringSetup(MORVEX_DATA_DIR_DEFAULT, MORVEX_SOURCE_DIR_DEFAULT);
    if (argc > 1 && (qstrcmp(argv[1], "--seed") == 0 || qstrcmp(argv[1], "--start") == 0))
        return runOnce(argc, argv, qstrcmp(argv[1], "--seed") == 0, argc > 2 ? QByteArray(argv[2]).toInt() : 5);

    QCoreApplication app(argc, argv);
    const int starts = argc > 1 ? QByteArray(argv[1]).toInt() : 5;
    const int idleSeconds = argc > 2 ? QByteArray(argv[2]).toInt() : 5;
    TestBackend backend;
    if (!backend.isRunning()) {
        std::fprintf(stderr, "start_bench: %s\n", qPrintable(backend.errorString()));
        return 1;
    }
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MORVEX_BACKEND_HOST"), QStringLiteral("http://127.0.0.1"));
    env.insert(QStringLiteral("MORVEX_REST_PORT"), QString::number(backend.restPort()));
    env.insert(QStringLiteral("MORVEX_LOG_PORT"), QString::number(backend.logPort()));
    // No desktop keyring: the settings key goes to the per-user key file.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(var), QDir(home.path()).filePath(QString::fromLatin1(var)));

    QHash<QString, QList<double>> figures;
    std::printf("start_bench: %d second starts, %s\n", starts,
                qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "on the X display");
    for (int i = 0; i <= starts; ++i) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {i == 0 ? QStringLiteral("--seed") : QStringLiteral("--start"), QString::number(idleSeconds)});
        if (!child.waitForFinished(120000) || child.exitCode() != 0) {
            std::fprintf(stderr, "start_bench: start %d failed (%d)\n%s\n", i, child.exitCode(),
                         child.readAllStandardError().constData());
            return 1;
        }
        QStringList line;
        for (const QByteArray& row : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> kv = row.split('=');
            if (kv.size() != 2)
                continue;
            if (i > 0)
                figures[QString::fromLatin1(kv[0])] << kv[1].toDouble();
            line << QString::fromLatin1(row);
        }
        std::printf("  %s: %s\n", i == 0 ? "first start " : "second start", qPrintable(line.join(QStringLiteral("  "))));
        std::fflush(stdout);
    }
    std::printf("  medians of the second starts: first frame %.0f ms, filled lobby %.0f ms, lobby %.1f MiB resident, "
                "%.1f %% of a core and %.1f frames/s at rest\n",
                median(figures.value(QStringLiteral("first_frame_ms"))), median(figures.value(QStringLiteral("lobby_ms"))),
                median(figures.value(QStringLiteral("lobby_rss_mib"))), median(figures.value(QStringLiteral("lobby_cpu_pct"))),
                median(figures.value(QStringLiteral("lobby_fps"))));
    return 0;
}
