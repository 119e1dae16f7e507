// The start function and the shell as the user meets them: the first window, the title bar, the
// page stack that follows the navigation service with its route log, the secondary-window mode,
// a failing start-up, and the snack bar and dialog host.

#include "app_export.h"

#include "core/database/app_database_builder.h"
#include "core/functions/console.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "core/services/custom_alert.h"
#include "core/widgets/dialog_registry.h"
#include "features/chat/presentation/controllers/room_title_cubit.h"
#include "features/root/my_app.h"
#include "features/root/root_providers.h"
#include "features/root/snack_bar_queue.h"
#include "features/root/window_frame.h"

#include "test_backend.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <string>
#include <vector>

namespace {

// The test pages are read from the source tree, so MORVEX_SOURCE_DIR has to be set before the
// tests run. Without it the path is a relative one and no page is found unless the working
// directory happens to match.
QString pagesDir() { return QDir(qEnvironmentVariable("MORVEX_SOURCE_DIR")).filePath(QStringLiteral("tests/app/features/root/pages")); }
QUrl page(const QString& file) { return QUrl::fromLocalFile(QDir(pagesDir()).filePath(file)); }

// Looked up by object name on each call and not kept, because every test starts and stops the
// program and a stored pointer would outlive its window. The null result is used as well: start()
// polls until a window appears, and cleanup() waits until none is left.
QQuickWindow* shellWindow()
{
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (w->objectName() == QLatin1String("mainWindow"))
            return qobject_cast<QQuickWindow*>(w);
    }
    return nullptr;
}

// Searches the whole object tree below the window and gives null for a null window or an unknown
// name. The default type finds visual items only. Pop-ups are objects but not items, so the dialog
// tests search for QObject themselves.
template <typename T = QQuickItem>
T* find(QQuickWindow* window, const QString& name)
{
    return window ? window->findChild<T*>(name) : nullptr;
}

// Reads the page from the stack view's own property, so it reports what is on screen and not what
// the navigation service holds. It is null until the first page is in place, which is why tests
// wait for it before they use its result.
QQuickItem* currentPage(QQuickWindow* window)
{
    auto* stack = find(window, QStringLiteral("pageStack"));
    return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
}

// Mouse events and grabbed pixels use window coordinates, so the item's centre is mapped to the
// scene: a 46 by 36 button gives the point 23 right of and 18 below its corner. Ask again after a
// resize, as the result doesn't follow the item.
QPoint centreOf(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }

// The pictures go beside the data folder and not inside it: with the data in build/data they land
// in build/screens. Creating a folder that exists already does no harm, so each caller can ask for
// the path again.
QString screensDir()
{
    QDir dir(qEnvironmentVariable("MORVEX_DATA_DIR"));
    dir.cdUp();
    dir.mkpath(QStringLiteral("screens"));
    return dir.filePath(QStringLiteral("screens"));
}

} // namespace

// Each test, and each data row, starts the program with start() and has it stopped by cleanup().
// In between, m_lines collects the console lines that the tests check; a test clears it midway
// when only the lines of its next steps matter.
class TstAppShell : public QObject {
    Q_OBJECT

    QStringList m_lines;

    // The whole line has to match, so a changed word in a log message fails the test.
    bool printed(const QString& line) const { return m_lines.contains(line); }
    // For lines whose end can't be known beforehand, such as the error text after
    // "initDependencies() crashed: ".
    bool printedStart(const QString& prefix) const
    {
        return std::any_of(m_lines.cbegin(), m_lines.cend(), [&](const QString& l) { return l.startsWith(prefix); });
    }
    // Keeps didPush, didPop and didRemove lines in the order they were printed. Other route
    // messages, such as the one for an unknown route, are dropped, so a comparison with a full
    // list also proves that no extra change was logged.
    QStringList routeLines() const { return m_lines.filter(QRegularExpression(QStringLiteral("^\\[ROUTE\\] did"))); }

    // Runs the exported start function as a host would and returns the window once it is exposed.
    // Null stands for a refused start, a window that never became visible or one that was never
    // exposed, so callers check the result before anything else.
    QQuickWindow* start(const QStringList& arguments)
    {
        // All strings are stored before the first pointer is taken. Growing the vector moves its
        // strings, and a pointer into a short string that moved would dangle. The strings also
        // have to live until the start function has returned.
        std::vector<std::string> storage;
        for (const QString& a : arguments)
            storage.push_back(a.toStdString());
        std::vector<const char*> argv;
        for (const auto& s : storage)
            argv.push_back(s.c_str());
        // Held in a variable of its own so that the pointer passed below stays valid during the
        // call.
        const std::string data = qEnvironmentVariable("MORVEX_DATA_DIR").toStdString();
        if (morvex_app_start(data.c_str(), int(argv.size()), argv.data()) != 0)
            return nullptr;
        // The window may appear after the start function has returned, so the event loop is run in
        // steps of 50 ms, at most 400 of them or about 20 seconds. The loop ends at the first
        // check that finds the window visible.
        for (int i = 0; i < 400 && !(shellWindow() && shellWindow()->isVisible()); ++i)
            QTest::qWait(50);
        QQuickWindow* window = shellWindow();
        // Visible isn't enough for mouse events and grabbed pixels: the window system must have
        // exposed the window too. The null check comes first because the wait uses the window.
        if (!window || !QTest::qWaitForWindowExposed(window))
            return nullptr;
        return window;
    }

private slots:
    void initTestCase()
    {
        // Sends the standard paths to Qt's test locations, so a run neither reads nor changes the
        // settings and files of the person running it. It has to come before the first start.
        QStandardPaths::setTestModeEnabled(true);
        // The sink captures this object, so it has to be removed again before the object goes;
        // cleanupTestCase() does that. Lines are also echoed to standard output, where they stand
        // next to the test results when something fails.
        setConsoleSink([this](const QString& line) {
            m_lines.append(line);
            std::fprintf(stdout, "%s\n", qPrintable(line));
        });
        // These views are set once and serve every test. A test that needs a different view for a
        // page has to put the old one back, because the setting is static and outlasts a stop of
        // the program.
        MyApp::setPageView(QStringLiteral("MySplashScreen"), page(QStringLiteral("SplashPage.qml")));
        MyApp::setPageView(QStringLiteral("HomePage"), page(QStringLiteral("HomeTestPage.qml")));
        MyApp::setPageView(QStringLiteral("TermsAgreementPage"), page(QStringLiteral("AgreementPage.qml")));
        // "SettingPage" stays unavailable until a test provides it.
        MyApp::setPageView(QStringLiteral("SettingPage"), page(QStringLiteral("NoSuchPage.qml")));
    }

    // Runs after every test and data row, also after a failed one, and brings back the state that
    // the next start expects.
    void cleanup()
    {
        morvex_app_stop();
        // The window may go only after the event loop has run. Without this wait the next start()
        // could find the old window by its name and return it.
        QTRY_VERIFY(!shellWindow());
        // Undoes the unusable folder set by the failing start-up test, which would otherwise break
        // each later start.
        AppDatabaseFactory::setDatabasesFolder({});
        MyApp::setPageView(QStringLiteral("SettingPage"), page(QStringLiteral("NoSuchPage.qml")));
        // Comes last so that lines printed while the program stops don't count for the next test.
        m_lines.clear();
    }

    // The sink refers to the test object, and nothing may print through it once that object is
    // destroyed.
    void cleanupTestCase() { setConsoleSink({}); }

    void startWithoutArgumentsShowsTheFramedMainWindow()
    {
        QQuickWindow* window = start({});
        QVERIFY(window);
        QCOMPARE(window->title(), QStringLiteral("MorVex مورفكس"));
        QCOMPARE(window->size(), QSize(1002, 680));
        QCOMPARE(window->minimumSize(), QSize(900, 600));
        QVERIFY(window->flags().testFlag(Qt::FramelessWindowHint));
        // The window is centred in the part of the screen left free by panels and docks, not in
        // the full screen. The rectangle is moved with the same Qt call on any screen, so rounding
        // of odd sizes has one rule.
        QRect expected(QPoint(), QSize(1002, 680));
        expected.moveCenter(window->screen()->availableGeometry().center());
        QCOMPARE(window->geometry(), expected);

        // Splash first, under the 36-pixel title bar; the frame itself never mirrors.
        QTRY_VERIFY(currentPage(window));
        QCOMPARE(currentPage(window)->objectName(), QStringLiteral("testPage_splash"));
        auto* titleBar = find(window, QStringLiteral("titleBar"));
        QVERIFY(titleBar && titleBar->isVisible());
        QCOMPARE(titleBar->height(), 36.0);
        QCOMPARE(find(window, QStringLiteral("pageArea"))->y(), 36.0);
        // The page gets what the bar leaves: 680 less 36, which is 644.
        QCOMPARE(find(window, QStringLiteral("pageArea"))->height(), 680.0 - 36.0);
        // The first route is logged like any other push, with null for the route before it.
        QVERIFY(printed(QStringLiteral("[ROUTE] didPush current=/ (PageRoute) previous=null")));
        // The logo comes from the REST base.
        QCOMPARE(find(window, QStringLiteral("titleLogo"))->property("source").toUrl(),
                 QUrl(QStringLiteral("http://127.0.0.1:9600/global/image?name=logo")));
        // The root asked for the device identifier.
        QVERIFY(RootProviders::instance().isCreated(QStringLiteral("MainBloc")));
        // The heap's free memory goes back to the system while the program runs.
        const auto* release = qApp->findChild<QTimer*>(QStringLiteral("memoryRelease"), Qt::FindDirectChildrenOnly);
        // An existing timer proves little, as it could be stopped, so its running state is checked
        // too. The search covers direct children of the application only.
        QVERIFY(release && release->isActive());
    }

    void titleBarButtonsHover_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("icon");
        // The first two buttons share one pair of colours. Close has its own, with a light icon
        // that stays readable on the strong background.
        QTest::newRow("minimise") << "minimizeButton" << QColor(0xE5, 0xE5, 0xE5) << QColor(0x1F, 0x1F, 0x1F);
        QTest::newRow("maximise") << "maximizeButton" << QColor(0xE5, 0xE5, 0xE5) << QColor(0x1F, 0x1F, 0x1F);
        QTest::newRow("close") << "closeButton" << QColor(0xE8, 0x11, 0x23) << QColor(Qt::white);
    }
    void titleBarButtonsHover()
    {
        QFETCH(QString, button);
        QFETCH(QColor, background);
        QFETCH(QColor, icon);
        QQuickWindow* window = start({});
        QVERIFY(window);
        auto* item = find(window, button);
        QVERIFY(item);
        QCOMPARE(item->size(), QSizeF(46, 36));
        // At rest the button is fully transparent, so the bar shows through in either colour
        // scheme; only the alpha is compared, since the other channels can't be seen.
        QCOMPARE(item->property("backgroundColor").value<QColor>().alpha(), 0);
        QCOMPARE(item->property("iconColor").value<QColor>(), QColor(0x1F, 0x1F, 0x1F));
        QTest::mouseMove(window, centreOf(item));
        // Only the hover flag is waited for. The colours are compared straight after it, so they
        // have to change at once with the flag; a fade would fail here.
        QTRY_VERIFY(item->property("hovered").toBool());
        QCOMPARE(item->property("backgroundColor").value<QColor>(), background);
        QCOMPARE(item->property("iconColor").value<QColor>(), icon);
        // The frame's pixels show it too.
        const QImage shot = window->grabWindow();
        // The point lies 5 right of and 6 below the button's corner (23 less 18, 18 less 12),
        // clear of the icon in the middle. Window coordinates serve as image coordinates here,
        // which holds for a device pixel ratio of 1.
        QCOMPARE(shot.pixelColor(centreOf(item) + QPoint(-18, -12)), background);
        // A point well below the bar, so that the pointer leaves the button and the idle look has
        // to return.
        QTest::mouseMove(window, QPoint(300, 300));
        QTRY_VERIFY(!item->property("hovered").toBool());
        QCOMPARE(item->property("backgroundColor").value<QColor>().alpha(), 0);
    }

    // The host puts the desktop's dark or light preference on the window; the frame follows it,
    // also when it changes while the window is open.
    void titleBarFollowsTheDesktopsPreference()
    {
        QQuickWindow* window = start({});
        QVERIFY(window);
        auto* titleBar = find(window, QStringLiteral("titleBar"));
        auto* title = find(window, QStringLiteral("roomTitle"));
        auto* minimise = find(window, QStringLiteral("minimizeButton"));
        QVERIFY(titleBar && title && minimise);
        // Half-way up the 36-pixel bar, at a spot where no text or icon is drawn, so the pixel
        // shows the bar's own colour.
        const QPoint inBar(300, 18);
        QCOMPARE(window->grabWindow().pixelColor(inBar), QColor(0xF3, 0xF3, 0xF3));
        // The window starts light, so dark comes first to force a change; going back to light then
        // proves that the frame follows in both directions.
        for (const bool dark : {true, false}) {
            window->setProperty("darkFrame", dark);
            const QColor bar = dark ? QColor(0x20, 0x20, 0x20) : QColor(0xF3, 0xF3, 0xF3);
            const QColor ink = dark ? QColor(Qt::white) : QColor(0x1F, 0x1F, 0x1F);
            // The bar's colour is waited for and the title and icon are compared right after it:
            // all three must change together, or text could be unreadable for a moment.
            QTRY_COMPARE(titleBar->property("color").value<QColor>(), bar);
            QCOMPARE(title->property("color").value<QColor>(), ink);
            QCOMPARE(minimise->property("iconColor").value<QColor>(), ink);
            QCOMPARE(window->grabWindow().pixelColor(inBar), bar);
        }
    }

    void titleBarButtonsAct()
    {
        QQuickWindow* window = start({});
        QVERIFY(window);
        auto* maximise = find(window, QStringLiteral("maximizeButton"));
        // The centre is worked out anew for each press, because maximising moves the button along
        // with the window's right edge.
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(maximise));
        QTRY_VERIFY(window->windowStates().testFlag(Qt::WindowMaximized));
        // A second press on a maximised window restores it.
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(maximise));
        QTRY_VERIFY(!window->windowStates().testFlag(Qt::WindowMaximized));

        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(find(window, QStringLiteral("minimizeButton"))));
        QTRY_VERIFY(window->windowStates().testFlag(Qt::WindowMinimized));
        // A minimised window takes no mouse press, so it is brought back and exposed before the
        // close button is tried.
        window->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(find(window, QStringLiteral("closeButton"))));
        // Hidden is all that is asked here; the window object itself goes in cleanup().
        QTRY_VERIFY(!window->isVisible());
    }

    void routesFollowNavigationAndAreLogged()
    {
        QQuickWindow* window = start({});
        QVERIFY(window);
        QTRY_VERIFY(currentPage(window));
        auto* stack = find(window, QStringLiteral("pageStack"));
        auto& nav = NavigationService::instance();
        // Drops the line of the first page's push, so the list compared at the end starts with the
        // first push made here.
        m_lines.clear();

        nav.push(QStringLiteral("/agreement"));
        QTRY_COMPARE(currentPage(window)->objectName(), QStringLiteral("testPage_agreement"));
        // The route's own property: the agreement page starts with its flag false.
        QCOMPARE(currentPage(window)->property("viewOnly").toBool(), false);
        // Arguments the page does not declare are left out.
        nav.push(QStringLiteral("/main"), {{QStringLiteral("marker"), QStringLiteral("m1")},
                                           {QStringLiteral("notAProperty"), 3}});
        // The page stack follows the service with a delay, so each step waits for its page before
        // the next one is made. Without the waits a quick push and pop could pass with no page
        // ever shown.
        QTRY_COMPARE(currentPage(window)->objectName(), QStringLiteral("testPage_home"));
        QCOMPARE(currentPage(window)->property("marker").toString(), QStringLiteral("m1"));
        // Three pages lie on the stack now: the splash, the agreement and the home page.
        QCOMPARE(stack->property("depth").toInt(), 3);
        nav.pop();
        QTRY_COMPARE(currentPage(window)->objectName(), QStringLiteral("testPage_agreement"));
        // After the pop the stack holds "/" and "/agreement". The reset pushes "/main" on top
        // first and then removes the old routes from the top down, which explains the order of the
        // last three expected lines and why the push names "/agreement" as the route before it.
        nav.resetTo(QStringLiteral("/main"));
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
        QTRY_COMPARE(currentPage(window)->objectName(), QStringLiteral("testPage_home"));

        const QStringList expected{
            QStringLiteral("[ROUTE] didPush current=/agreement (PageRoute) previous=/ (PageRoute)"),
            QStringLiteral("[ROUTE] didPush current=/main (PageRoute) previous=/agreement (PageRoute)"),
            QStringLiteral("[ROUTE] didPop current=/main (PageRoute) previous=/agreement (PageRoute)"),
            QStringLiteral("[ROUTE] didPush current=/main (PageRoute) previous=/agreement (PageRoute)"),
            QStringLiteral("[ROUTE] didRemove current=/agreement (PageRoute) previous=/ (PageRoute)"),
            QStringLiteral("[ROUTE] didRemove current=/ (PageRoute) previous=null"),
        };
        QCOMPARE(routeLines(), expected);
    }

    // The service keeps an entry even for a route whose page can't be shown, so its stack and the
    // page stack differ in depth for a while. Here the service holds "/", "/main" and "/setting"
    // while the window holds only the splash and the home page.
    void aRouteWithoutPageStaysPut()
    {
        QQuickWindow* window = start({});
        QVERIFY(window);
        QTRY_VERIFY(currentPage(window));
        auto& nav = NavigationService::instance();
        nav.push(QStringLiteral("/main"));
        QTRY_COMPARE(currentPage(window)->objectName(), QStringLiteral("testPage_home"));
        m_lines.clear();
        nav.push(QStringLiteral("/setting"));
        // Checked without waiting: the message has to be printed by the time push() returns.
        QVERIFY(printed(QStringLiteral("[ROUTE] the page of /setting is not available")));
        // Proving that nothing changes needs some time to pass, or a late page change would go
        // unseen.
        QTest::qWait(50);
        QCOMPARE(currentPage(window)->objectName(), QStringLiteral("testPage_home"));
        // Popping the route without a page leaves the window as it is, and the next pop is the
        // home page's.
        nav.pop();
        QTest::qWait(50);
        QCOMPARE(currentPage(window)->objectName(), QStringLiteral("testPage_home"));
        nav.pop();
        QTRY_COMPARE(currentPage(window)->objectName(), QStringLiteral("testPage_splash"));
        // One line for two pops and a push: neither entering nor leaving the route without a page
        // is logged as a route change.
        QCOMPARE(routeLines(), QStringList{QStringLiteral("[ROUTE] didPop current=/main (PageRoute) previous=/ (PageRoute)")});
        // A name that no route has gets a message different from that of a known route without its
        // page.
        nav.push(QStringLiteral("/nowhere"));
        QVERIFY(printed(QStringLiteral("[ROUTE] unknown route /nowhere")));
    }

    // The arguments are the mode, the window's id and a JSON object naming the page. Only the
    // first row is complete and has its page; every other row breaks one condition and must end in
    // the main window with its own log line.
    void secondaryWindowMode_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("settingAvailable");
        QTest::addColumn<bool>("secondary");
        QTest::addColumn<QString>("logged");

        // Colours travel as whole numbers in alpha, red, green, blue order. 4278190080 is FF000000
        // in hexadecimal, opaque black, and 4294901760 is FFFF0000, opaque red; the test compares
        // the page's colours with these two.
        const QString setting = QStringLiteral(R"({"name":"setting","mainColor":4278190080,"secondColor":4294901760})");
        QTest::newRow("setting page") << QStringList{"multi_window", "7", setting} << true << true
                                      << "received color: #ff000000";
        // The arguments are the same as in the row above. Only the view differs: it names a file
        // that doesn't exist, and that counts as a page not available.
        QTest::newRow("setting page not built") << QStringList{"multi_window", "7", setting} << false << false
                                                << "multi_window: the page \"setting\" is not available; showing the main window";
        QTest::newRow("other name") << QStringList{"multi_window", "7", R"({"name":"chat"})"} << true << false
                                    << "multi_window: no page is named \"chat\"; showing the main window";
        QTest::newRow("no page argument") << QStringList{"multi_window", "7"} << true << false
                                          << "multi_window: the window id and the page are missing; showing the main window";
        QTest::newRow("not JSON") << QStringList{"multi_window", "7", "{name:"} << true << false
                                  << "multi_window: the page is not a JSON object; showing the main window";
        // The page exists and the JSON can be read, yet a colour of the wrong type alone is enough
        // to fall back.
        QTest::newRow("colour as text")
            << QStringList{"multi_window", "7", R"({"name":"setting","mainColor":"black","secondColor":1})"} << true
            << false << "multi_window: \"mainColor\" is not a colour; showing the main window";
        QTest::newRow("room settings without its page")
            << QStringList{"multi_window", "3", R"({"name":"room_setting","roomId":"r1","color":1,"user":{},"roomModel":{}})"}
            << true << false
            << "multi_window: the page \"room_setting\" is not available; showing the main window";
    }
    void secondaryWindowMode()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, settingAvailable);
        QFETCH(bool, secondary);
        QFETCH(QString, logged);
        // The view has to be in place before start(), since the first page is chosen during the
        // start. cleanup() puts the missing one back.
        if (settingAvailable)
            MyApp::setPageView(QStringLiteral("SettingPage"), page(QStringLiteral("SettingTestPage.qml")));
        // The room settings page is built into this program: a view that is missing stands for a
        // build without it, and the real one comes back after the row.
        const bool withoutRoomSettings = QString::fromLatin1(QTest::currentDataTag()).startsWith("room settings without");
        const QUrl roomSettings(QStringLiteral("qrc:/qt/qml/Morvex/RoomAdmin/RoomSettingPage.qml"));
        if (withoutRoomSettings)
            MyApp::setPageView(QStringLiteral("RoomSettingPage"), QUrl(QStringLiteral("qrc:/missing/RoomSettingPage.qml")));
        // A failed check returns from the function at once, so the view is restored by a guard
        // that runs on every way out.
        const auto restore = qScopeGuard([&] {
            if (withoutRoomSettings)
                MyApp::setPageView(QStringLiteral("RoomSettingPage"), roomSettings);
        });
        QQuickWindow* window = start(arguments);
        QVERIFY(window);
        // On failure all collected lines are shown, which tells at once what was printed in place
        // of the expected line.
        QVERIFY2(printed(logged), qPrintable(m_lines.join('\n')));

        // "multi_window" makes no window set-up: the window stays as the host made it.
        QCOMPARE(window->title(), QStringLiteral("Morvex"));
        QCOMPARE(window->geometry(), QRect(10, 10, 1280, 720));
        QVERIFY(!window->flags().testFlag(Qt::FramelessWindowHint));

        QTRY_VERIFY(currentPage(window));
        // The fallback to the main window brings the drawn title bar even though the window keeps
        // the system's frame. The secondary window has no such bar, so its page starts at the very
        // top.
        QCOMPARE(find(window, QStringLiteral("titleBar"))->isVisible(), !secondary);
        if (secondary) {
            QQuickItem* shown = currentPage(window);
            QCOMPARE(shown->objectName(), QStringLiteral("testPage_setting"));
            QCOMPARE(shown->property("mainColor").value<QColor>(), QColor(Qt::black));
            QCOMPARE(shown->property("secondColor").value<QColor>(), QColor(Qt::red));
            // The id reaches the page as text, just as it came in the arguments.
            QCOMPARE(shown->property("windowId").toString(), QStringLiteral("7"));
            QCOMPARE(find(window, QStringLiteral("pageArea"))->y(), 0.0);
            QVERIFY(printed(QStringLiteral("[ROUTE] didPush current=/ (PageRoute) previous=null")));
        } else {
            QCOMPARE(currentPage(window)->objectName(), QStringLiteral("testPage_splash"));
        }
    }

    void failingStartUpStillShowsTheWindow()
    {
        QTemporaryDir dir;
        // A plain file stands where a folder is needed, so nothing can be created below it,
        // whatever rights the user has. That makes the database fail to open in a predictable way.
        const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        AppDatabaseFactory::setDatabasesFolder(blocker + QStringLiteral("/databases"));

        QQuickWindow* window = start({});
        QVERIFY(window);
        // Only the beginning is compared, because the rest of the line comes from the failure
        // itself.
        QVERIFY2(printedStart(QStringLiteral("initDependencies() crashed: ")), qPrintable(m_lines.join('\n')));
        // The holders registered after the failure are missing, and the root goes on without them.
        QVERIFY(!RootProviders::instance().isCreated(QStringLiteral("MainBloc")));
        // Title and frame are checked to show that the window set-up still runs after the failed
        // step.
        QCOMPARE(window->title(), QStringLiteral("MorVex مورفكس"));
        QVERIFY(window->flags().testFlag(Qt::FramelessWindowHint));
        QTRY_VERIFY(currentPage(window));
    }

    void snackBarsFollowNavigation()
    {
        QQuickWindow* window = start({});
        QVERIFY(window);
        auto* bar = find(window, QStringLiteral("snackBar"));
        auto* text = find(window, QStringLiteral("snackBarText"));
        QVERIFY(bar && text);
        QVERIFY(!bar->isVisible());
        // Two toasts are sent back to back. The first must stay until its 300 ms are over, and the
        // second must wait and not replace it.
        NavigationService::instance().showToast(QStringLiteral("تم الحفظ"), 300, QStringLiteral("#70AD1F"));
        NavigationService::instance().showToast(QStringLiteral("second"), 300, QString());
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(text->property("text").toString(), QStringLiteral("تم الحفظ"));
        QCOMPARE(bar->property("color").value<QColor>(), QColor(0x70, 0xAD, 0x1F));
        // At the foot of the page, over its whole width.
        QCOMPARE(bar->mapToScene(QPointF(0, bar->height())).y(), 680.0);
        QCOMPARE(bar->width(), 1002.0);
        // One at a time, in order, each for its own time.
        QTRY_COMPARE(text->property("text").toString(), QStringLiteral("second"));
        // This toast was sent without a colour, so the bar has to return to its own and not keep
        // the first toast's green.
        QCOMPARE(bar->property("color").value<QColor>(), QColor(0x32, 0x32, 0x32));
        QTRY_VERIFY(!bar->isVisible());
    }

    // A server's text in a toast (a refused command's) is drawn bounded however long it is or
    // however many lines it has, and a burst of toasts keeps only its newest waiting.
    void snackBarsStayBounded()
    {
        QQuickWindow* window = start({});
        QVERIFY(window);
        auto* bar = find(window, QStringLiteral("snackBar"));
        auto* text = find(window, QStringLiteral("snackBarText"));
        QVERIFY(bar && text);
        // About a million characters with no space to break at, the worst case for laying out
        // text. The 60 seconds given to each toast keep the bar from moving on by itself during
        // the test.
        const QString huge = QString(1024 * 1024, u'w');
        NavigationService::instance().showToast(huge, 60000, QString());
        QTRY_VERIFY(bar->isVisible());
        QVERIFY2(text->property("text").toString().size() <= SnackBarQueue::kMaxTextLength,
                 qPrintable(QString::number(text->property("text").toString().size())));
        // The last shown character is left out, since cut text may end in a mark that isn't part
        // of the message. Everything before it has to be the message's beginning, unchanged.
        QVERIFY(huge.startsWith(text->property("text").toString().chopped(1)));
        // The limit is 108: four lines of 20 and 28 more around them.
        QVERIFY2(bar->height() <= 4 * 20 + 28, qPrintable(QString::number(bar->height())));
        for (int i = 0; i < 100; ++i)
            NavigationService::instance().showToast(QStringLiteral("refused %1\n").arg(i).repeated(20), 60000, QString());
        auto* queue = bar->property("queue").value<QObject*>();
        QVERIFY(queue);
        // The toast on screen isn't counted as waiting, so the full limit applies to those behind
        // it.
        QCOMPARE(queue->property("pending").toInt(), SnackBarQueue::kMaxPending);
        // A tap on the bar shows the next one: the oldest kept, the first of the burst's newest.
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(bar));
        // The messages are numbered 0 to 99 and the oldest waiting ones are dropped. A limit of 5,
        // for example, would keep 95 to 99, and the tap would show 95, which is 100 less 5.
        QTRY_VERIFY(text->property("text").toString().startsWith(QStringLiteral("refused %1\n").arg(100 - SnackBarQueue::kMaxPending)));
        QVERIFY(text->property("text").toString().size() <= SnackBarQueue::kMaxTextLength);
        QVERIFY2(bar->height() <= 4 * 20 + 28, qPrintable(QString::number(bar->height())));
        // Each message of the burst has 20 lines, so the bar must have left some out and not just
        // squeezed them in.
        QVERIFY(text->property("truncated").toBool());
    }

    void dialogsFollowNavigation()
    {
        QQuickWindow* window = start({});
        QVERIFY(window);
        QTRY_VERIFY(currentPage(window));
        m_lines.clear();
        auto& nav = NavigationService::instance();

        nav.showAlert(QStringLiteral("تنبيه"), QStringLiteral("Room is full"), QStringLiteral("OK"));
        QObject* alert = nullptr;
        // The assignment sits inside the condition so that each retry searches again; the dialog
        // is created only after the call has returned. The extra brackets mark the assignment as
        // meant.
        QTRY_VERIFY((alert = window->findChild<QObject*>(QStringLiteral("alertDialog"))));
        // A pop-up counts as opened once its opening transition is over. A press before that could
        // miss the button or be ignored.
        QTRY_VERIFY(alert->property("opened").toBool());
        QCOMPARE(alert->property("text").toString(), QStringLiteral("Room is full"));
        QVERIFY(printed(QStringLiteral("[ROUTE] didPush current=DialogRoute previous=/ (PageRoute)")));
        QTest::qWait(50);
        auto* button = window->findChild<QQuickItem*>(QStringLiteral("alertButton"));
        QVERIFY(button);
        QCOMPARE(button->property("text").toString(), QStringLiteral("OK"));
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(button));
        // Waits for the dialog object to be gone, not only hidden, so the next search can't find
        // an old one.
        QTRY_VERIFY(!window->findChild<QObject*>(QStringLiteral("alertDialog")));
        QVERIFY(printed(QStringLiteral("[ROUTE] didPop current=DialogRoute previous=/ (PageRoute)")));

        // A named dialog: the custom alert with its object.
        QPointer<CustomAlert> custom = customAlert(QStringLiteral("تم طردك"), Qt::black, Qt::white);
        custom->show();
        QObject* view = nullptr;
        QTRY_VERIFY((view = window->findChild<QObject*>(QStringLiteral("customAlertDialog"))));
        QTRY_VERIFY(view->property("opened").toBool());
        QCOMPARE(view->property("alert").value<QObject*>(), custom.data());
        // Closes the dialog from outside, with no button pressed, so the alert must be released on
        // this way out too.
        nav.closeDialogs();
        QTRY_VERIFY(!window->findChild<QObject*>(QStringLiteral("customAlertDialog")));
        QTRY_VERIFY(custom.isNull());

        // A dialog that declares a backdrop is given the pages under the pop-up layer (a sheet
        // blurring the room behind it must not capture the pop-ups, itself among them).
        QTemporaryDir dir;
        QFile probe(dir.filePath(QStringLiteral("BackdropProbe.qml")));
        QVERIFY(probe.open(QIODevice::WriteOnly));
        probe.write("import QtQuick\nimport QtQuick.Controls.Basic\n"
                    "Popup { objectName: \"backdropProbe\"; property Item backdrop: null }\n");
        // Closing writes the text out to disk; the QML engine would otherwise read an empty or
        // partial file.
        probe.close();
        DialogRegistry::instance().registerDialog(QStringLiteral("backdropProbe"), QUrl::fromLocalFile(probe.fileName()));
        nav.showDialog(QStringLiteral("backdropProbe"));
        QObject* withBackdrop = nullptr;
        QTRY_VERIFY((withBackdrop = window->findChild<QObject*>(QStringLiteral("backdropProbe"))));
        auto* pages = window->findChild<QQuickItem*>(QStringLiteral("pageArea"));
        QVERIFY(pages);
        QCOMPARE(withBackdrop->property("backdrop").value<QQuickItem*>(), pages);
        nav.closeDialogs();
        QTRY_VERIFY(!window->findChild<QObject*>(QStringLiteral("backdropProbe")));

        // An unregistered name must end in a message and nothing more.
        nav.showDialog(QStringLiteral("noSuchDialog"));
        QTRY_VERIFY(printed(QStringLiteral("The dialog \"noSuchDialog\" cannot be shown: it has no view")));
    }

    void titleShowsTheRoomNameAndScreens()
    {
        TestBackend backend;
        QVERIFY2(backend.isRunning(), qPrintable(backend.errorString()));
        // The port is read during the start, so it is set just before and removed right after,
        // ahead of any check that could return early. Later starts then use the usual port again.
        qputenv("MORVEX_REST_PORT", QByteArray::number(backend.restPort()));
        QQuickWindow* window = start({});
        qunsetenv("MORVEX_REST_PORT");
        QVERIFY(window);
        QTRY_VERIFY(currentPage(window));
        // The server's logo, 24 high, 8 from the left edge.
        auto* logo = find(window, QStringLiteral("titleLogo"));
        // The picture comes over HTTP, hence the long limit. It has to be ready before the title's
        // place is checked, because the logo's width depends on the loaded picture.
        QTRY_COMPARE_WITH_TIMEOUT(logo->property("status").toInt(), 1 /* Image.Ready */, 10000);
        QCOMPARE(logo->height(), 24.0);
        QCOMPARE(logo->mapToScene(QPointF()).x(), 8.0);
        auto* title = find(window, QStringLiteral("roomTitle"));
        QVERIFY(title);
        QVERIFY(!title->isVisible());
        // The title follows this shared holder, so a name emitted here takes the same way to the
        // frame as one emitted by a room.
        auto holder = RootProviders::instance().get<RoomTitleCubit>();
        QVERIFY(holder);
        holder->emitState(QStringLiteral("غرفة الأصدقاء Friends room"));
        QTRY_VERIFY(title->isVisible());
        QCOMPARE(title->property("text").toString(), QStringLiteral("غرفة الأصدقاء Friends room"));
        // After the logo and a gap of 8, in the condensed face.
        QTRY_COMPARE(title->mapToScene(QPointF()).x(), 8.0 + logo->width() + 8.0);
        QCOMPARE(title->property("font").value<QFont>().family(), QStringLiteral("Roboto Condensed"));

        for (const QString& locale : {QStringLiteral("en"), QStringLiteral("ar")}) {
            QVERIFY(Localization::current()->setLocale(locale));
            // The frame stays left to right in both languages.
            QCOMPARE(find(window, QStringLiteral("closeButton"))->mapToScene(QPointF()).x(), 1002.0 - 46.0);
            // The pointer rests on the close button so that the saved picture shows its hover
            // colours; the short wait lets them and the new language be drawn.
            QTest::mouseMove(window, centreOf(find(window, QStringLiteral("closeButton"))));
            QTest::qWait(100);
            QVERIFY(window->grabWindow().save(QDir(screensDir()).filePath(QStringLiteral("shell_frame_%1.png").arg(locale))));
        }
        // The language belongs to the whole process, so it is set back and not left in Arabic.
        QVERIFY(Localization::current()->setLocale(QStringLiteral("en")));
        holder->emitState(QString());
        QTRY_VERIFY(!title->isVisible());
    }
};

// Windows and mouse events need a GUI application, which this macro creates. The moc file is
// included below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TstAppShell)
#include "tst_app_shell.moc"
