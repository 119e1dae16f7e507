// Idle room benchmark: enters the test backend's room through the real room controller, opens
// the room window with software rendering (on the X display when DISPLAY is set, as under Xvfb,
// else offscreen) and, while nothing happens in the room, prints the frames drawn, the share of a
// core used and the resident memory: with the window shown, minimised and hidden. Optionally the
// backend first announces members and sends messages, so that the idle figures are those of a
// busy room.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" build/dev/bench/idle_bench [seconds] [users] [messages]
//
// With MORVEX_BENCH_GL=1 the window is drawn by the GL renderer instead (on Xvfb: Mesa's software
// rasteriser, as on a machine without a GPU).

#include "bench_figures.h"
#include "bench_room.h"
#include "bench_support.h"

#include "core/functions/console.h"
#include "core/localization/localization.h"
#include "core/widgets/fonts.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/is_left_cubit.h"
#include "features/chat/presentation/controllers/room_req_cubit.h"
#include "features/chat/presentation/controllers/room_title_cubit.h"
#include "features/root/root_providers.h"

#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>


#include <cstdio>

Q_IMPORT_QML_PLUGIN(Morvex_RoomPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomMessagesPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomUsersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_RoomComposerPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_ChatControllersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

namespace {

int fail(const char* what)
{
    std::fprintf(stderr, "idle_bench: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool gl = qEnvironmentVariable("MORVEX_BENCH_GL") == QLatin1String("1");
    if (!gl)
        qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("MORVEX_DATA_DIR"))
        qputenv("MORVEX_DATA_DIR", MORVEX_DATA_DIR_DEFAULT);
    if (qEnvironmentVariableIsEmpty("MORVEX_SOURCE_DIR"))
        qputenv("MORVEX_SOURCE_DIR", MORVEX_SOURCE_DIR_DEFAULT);
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10;
    const int users = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    const int messages = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 0;
    setConsoleSink([](const QString&) {});
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg || type == QtCriticalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    bench::RoomWindow bench;
    if (const QString error = bench.open(QSize(1280, 720)); !error.isEmpty())
        return fail(qPrintable(error));
    JoinedRoom& room = *bench.room;
    QQuickWindow& window = bench.window;
    std::unique_ptr<QQuickItem>& page = bench.page;
    QObject::connect(&window, &QQuickWindow::widthChanged, page.get(), [&] { page->setWidth(window.width()); });
    QObject::connect(&window, &QQuickWindow::heightChanged, page.get(), [&] { page->setHeight(window.height()); });
    page->setSize(window.size());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return fail("the window was not shown");

    if (users > 0 || messages > 0) {
        const int usersBefore = int(RoomSession::instance().joinedUsers.size());
        room.control("POST", QStringLiteral("/__test/bench/burst"),
                     QJsonObject{{QStringLiteral("users"), users}, {QStringLiteral("messages"), messages}});
        const QString lastKey = QStringLiteral("bench-m-%1").arg(messages - 1);
        const bool arrived = QTest::qWaitFor([&] {
            const auto& msgs = room.bloc->publicChatMessages;
            return int(RoomSession::instance().joinedUsers.size()) >= usersBefore + users &&
                   (messages == 0 || (!msgs.isEmpty() && msgs.last().key == lastKey));
        }, 600000);
        if (!arrived)
            return fail("not every member and message arrived");
    }
    // Whatever the entry and the burst started (bounces, waves, scrolling) has ended by then.
    QTest::qWait(3000);

    int frames = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; });
    std::printf("idle_bench: room window 1280x720, %s rendering on %s, %d s per phase", gl ? "GL" : "software",
                qPrintable(QGuiApplication::platformName()), seconds);
    if (users > 0 || messages > 0)
        std::printf(", after %d members and %d messages", users, messages);
    std::printf("\n");
    const auto phase = [&](const char* name) {
        frames = 0;
        const double cpuBefore = bench::cpuSeconds();
        bench::runEventLoopFor(seconds * 1000);
        const double cpu = bench::cpuSeconds() - cpuBefore;
        // Without a window manager (bare Xvfb) a minimise request changes nothing: the state shows it.
        std::printf("  %-10s %6.1f frames/s  %5.1f %% of a core  %6.1f MiB resident  (window %s)\n", name,
                    double(frames) / seconds, 100.0 * cpu / seconds, bench::residentMiB(),
                    window.visibility() == QWindow::Minimized ? "minimised"
                    : window.visibility() == QWindow::Hidden  ? "hidden"
                                                              : "on screen");
        std::fflush(stdout);
    };
    phase("shown");
    bench::printResidentByKind("             ", bench::residentByKind());
    window.showMinimized();
    QTest::qWait(500);
    phase("minimised");
    window.showNormal();
    QTest::qWait(500);
    phase("shown");
    window.hide();
    QTest::qWait(500);
    phase("hidden");

    page.reset();
    RoomContext::setCurrent(nullptr);
    room.leave();
    Localization::setCurrent(nullptr);
    return 0;
}
