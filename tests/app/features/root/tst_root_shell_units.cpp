// The shell's logic without a window: the route log's texts, reading the secondary-window
// arguments, the app-wide holders' providers and the snack-bar queue.

#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "core/navigation/navigation_service.h"
#include "features/root/app_route_observer.h"
#include "features/root/my_app.h"
#include "features/root/root_providers.h"
#include "features/root/secondary_window.h"
#include "features/root/snack_bar_queue.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

namespace {

// Counts its own instances: the initializer of id raises made each time a Holder is constructed,
// so the first one gets id 1 and the second id 2. The provider test reads made to tell a kept
// instance from a newly built one.
struct Holder {
    static int made;
    int id = ++made;
};
int Holder::made = 0;

// Stands for a holder that the providers construct themselves, without the container. Reading 5
// back from value shows that a default-constructed object was returned.
struct OtherHolder {
    int value = 5;
};

// Has no registration in the container at first, so its provider must cope with a failed lookup.
// The test registers it later to see the provider recover.
struct Unregistered {};

} // namespace

// Each test calls the shell's classes directly and compares returned values or console lines. The
// lines arrive in m_lines through a sink that is installed once for the whole run, so the tests
// depend on init() emptying the list between them. The service locator, the navigation service and
// the route observer are shared by the process, whereas the providers, the snack-bar queue and
// MyApp are built locally in the test that uses them.
class TstRootShellUnits : public QObject {
    Q_OBJECT

    QStringList m_lines;

private slots:
    void initTestCase()
    {
        // The sink keeps a pointer to this object, which is why cleanupTestCase replaces it with
        // an empty one before the object goes away.
        setConsoleSink([this](const QString& line) { m_lines.append(line); });
    }
    // Qt Test runs this before every test function and every data row. Without it the comparisons
    // of the whole list would also see lines from earlier tests.
    void init() { m_lines.clear(); }
    void cleanupTestCase() { setConsoleSink({}); }

    void routeDescriptions_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        // A missing route reads "null", a named one "name (type)", as in "/main (PageRoute)", and
        // one without a name gives its type alone, without brackets.
        QTest::newRow("none") << false << "" << "" << "null";
        QTest::newRow("named") << true << "/main" << "PageRoute" << "/main (PageRoute)";
        QTest::newRow("unnamed") << true << "" << "DialogRoute" << "DialogRoute";
    }
    void routeDescriptions()
    {
        QFETCH(bool, present);
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, text);
        // With present false the name and type columns are ignored and the function gets an empty
        // optional, which is different from a route whose name is empty.
        const std::optional<ObservedRoute> route =
            present ? std::optional<ObservedRoute>(ObservedRoute{name, type}) : std::nullopt;
        QCOMPARE(describeObservedRoute(route), text);
    }

    void observerLines()
    {
        AppRouteObserver& observer = appRouteObserver();
        // Both calls must return the same object, so that everything that reports a route change
        // reaches one observer.
        QCOMPARE(&observer, &appRouteObserver());
        const auto main = ObservedRoute::page(QStringLiteral("/main"));
        const auto splash = ObservedRoute::page(QStringLiteral("/"));
        observer.didPush(main, splash);
        // For a pop, the first argument is the route that goes away and the second the one beneath
        // it. The log still calls the first one "current". The dialog has no name, so only its
        // type is printed.
        observer.didPop(ObservedRoute::dialog(), main);
        observer.didRemove(splash, std::nullopt);
        // A replacement is logged as new and old, not as current and previous, with the new route
        // first.
        observer.didReplace(main, splash);
        QCOMPARE(m_lines, (QStringList{
                              "[ROUTE] didPush current=/main (PageRoute) previous=/ (PageRoute)",
                              "[ROUTE] didPop current=DialogRoute previous=/main (PageRoute)",
                              "[ROUTE] didRemove current=/ (PageRoute) previous=null",
                              "[ROUTE] didReplace new=/main (PageRoute) old=/ (PageRoute)",
                          }));
    }

    // Each row holds the JSON argument, the expected error and the expected page properties. An
    // empty error means that the page must be read successfully; rows with an error leave the
    // properties empty because they are not compared.
    void secondaryPages_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QVariantMap>("properties");

        // Colours are 32-bit ARGB numbers: 4278190335 is 0xFF0000FF, opaque blue, and 0 is fully
        // transparent black. The windowId does not come from the JSON but from the second
        // argument, "w9".
        QTest::newRow("setting") << R"({"name":"setting","mainColor":4278190335,"secondColor":0})" << ""
                                 << QVariantMap{{"mainColor", QColor::fromRgba(0xFF0000FF)},
                                                {"secondColor", QColor::fromRgba(0)},
                                                {"windowId", "w9"}};
        // A token or a user record on the command line is ignored: no secret goes there.
        QTest::newRow("user profile")
            << R"({"name":"user_profile","user":{"_id":"u1","token":"t0"},"isMe":true,"room_id":"r7","color1":4294901760,)"
               R"("color2":4278255360,"fontColor":4278190080,"token":"t","userShield":"gold"})"
            << ""
            << QVariantMap{{"isMe", true}, {"roomId", "r7"}, {"color1", QColor(Qt::red)}, {"color2", QColor(Qt::green)},
                           {"fontColor", QColor(Qt::black)}};
        // Zero is a valid colour here and not a sign of a missing one, so all three colours are
        // still handed to the page.
        QTest::newRow("user profile without token or user")
            << R"({"name":"user_profile","isMe":false,"room_id":"r7","color1":0,"color2":0,"fontColor":0})" << ""
            << QVariantMap{{"isMe", false}, {"roomId", "r7"}, {"color1", QColor::fromRgba(0)},
                           {"color2", QColor::fromRgba(0)}, {"fontColor", QColor::fromRgba(0)}};
        // 4294967295 is 0xFFFFFFFF, opaque white and the largest colour accepted. The room model
        // is passed on as a map, while the user record is left out of the properties.
        QTest::newRow("room settings")
            << R"({"name":"room_setting","roomId":"r1","color":4294967295,"user":{"token":"t0"},"roomModel":{"_id":"r1"}})" << ""
            << QVariantMap{{"roomId", "r1"}, {"color", QColor(Qt::white)}, {"roomModel", QVariantMap{{"_id", "r1"}}}};
        QTest::newRow("setting with a token")
            << R"({"name":"setting","mainColor":0,"secondColor":0,"token":"t","user":{"_id":"u1"}})" << ""
            << QVariantMap{{"mainColor", QColor::fromRgba(0)}, {"secondColor", QColor::fromRgba(0)}, {"windowId", "w9"}};
        // 4294967296 is one more than 0xFFFFFFFF. It must be refused, not cut down to 32 bits,
        // which would turn it into 0 and pass as transparent.
        QTest::newRow("colour too large") << R"({"name":"setting","mainColor":4294967296,"secondColor":0})"
                                          << "\"mainColor\" is not a colour" << QVariantMap{};
        // The main colour of 0 is accepted, so the error names the second field, the one that is
        // wrong.
        QTest::newRow("colour negative") << R"({"name":"setting","mainColor":0,"secondColor":-1})"
                                         << "\"secondColor\" is not a colour" << QVariantMap{};
        QTest::newRow("colour fraction") << R"({"name":"setting","mainColor":1.5,"secondColor":0})"
                                         << "\"mainColor\" is not a colour" << QVariantMap{};
        // A missing colour gives the same message as one of the wrong kind; there is no default
        // for it.
        QTest::newRow("colour missing") << R"({"name":"setting","mainColor":1})"
                                        << "\"secondColor\" is not a colour" << QVariantMap{};
        // Values are not converted between JSON types: the text "true" is no flag, just as the
        // number 12 in the next row is no room id.
        QTest::newRow("flag as text")
            << R"({"name":"user_profile","isMe":"true","room_id":"r","color1":0,"color2":0,"fontColor":0})"
            << "\"isMe\" is not a flag" << QVariantMap{};
        QTest::newRow("room id as number")
            << R"({"name":"room_setting","roomId":12,"color":0,"roomModel":{}})"
            << "\"roomId\" is not a text" << QVariantMap{};
        QTest::newRow("room model as list")
            << R"({"name":"room_setting","roomId":"r","color":0,"roomModel":[]})"
            << "\"roomModel\" is not an object" << QVariantMap{};
        // The shield may be absent, as in the row without token or user, but if it is given it
        // must be a text.
        QTest::newRow("shield as number")
            << R"({"name":"user_profile","isMe":false,"room_id":"r","color1":0,"color2":0,"fontColor":0,"userShield":3})"
            << "\"userShield\" is not a text" << QVariantMap{};
        // A missing name is treated as an empty one, hence the empty quotes in the message.
        QTest::newRow("no name") << R"({"mainColor":0})" << "no page is named \"\"" << QVariantMap{};
        QTest::newRow("array") << R"([1,2])" << "the page is not a JSON object" << QVariantMap{};
    }
    void secondaryPages()
    {
        QFETCH(QString, json);
        QFETCH(QString, error);
        QFETCH(QVariantMap, properties);
        // The arguments are taken by position: the mode word, the window's id, then the page as
        // JSON.
        const Result<SecondaryPage> page = SecondaryWindow::read({QStringLiteral("multi_window"), QStringLiteral("w9"), json});
        if (!error.isEmpty()) {
            QVERIFY(page.isFailure());
            QCOMPARE(page.error(), error);
            return;
        }
        QVERIFY2(page.isSuccess(), qPrintable(page.isFailure() ? page.error() : QString()));
        QCOMPARE(page.value().windowId, QStringLiteral("w9"));
        // The whole maps are compared, so a property too many fails as well as one missing. This
        // is how the rows with a token or a user prove that neither reaches the page.
        QCOMPARE(page.value().properties, properties);
        QVERIFY(!page.value().view.isEmpty());
    }

    void settingPagePrintsItsColour()
    {
        // 4280361249 is 0xFF212121, printed with its alpha first as #ff212121. Only the main
        // colour is logged; the expected list has no line for the second.
        SecondaryWindow::read({"multi_window", "1", R"({"name":"setting","mainColor":4280361249,"secondColor":0})"});
        QCOMPARE(m_lines, QStringList{"received color: #ff212121"});
    }

    void secondaryModeNeedsItsFirstArgument()
    {
        QVERIFY(SecondaryWindow::isRequested({"multi_window"}));
        QVERIFY(!SecondaryWindow::isRequested({}));
        // The mode word counts only in first place. Here it is the value of another option, so the
        // program must start normally.
        QVERIFY(!SecondaryWindow::isRequested({"--backend-host", "multi_window"}));
        // The mode word alone is enough to request a secondary window but not to read one, so the
        // read reports a failure.
        QVERIFY(SecondaryWindow::read({"multi_window"}).isFailure());
    }

    void providersMakeEachHolderOnce()
    {
        auto& locator = appServiceLocator();
        // The locator is shared by the process, so the test starts from an empty one and empties
        // it again at the end.
        locator.reset();
        // A factory registration: every container lookup makes a new one.
        locator.registerFactory<Holder>([] { return std::make_shared<Holder>(); });
        RootProviders providers;
        providers.fromContainer<Holder>(QStringLiteral("Holder"));
        providers.fresh<OtherHolder>(QStringLiteral("OtherHolder"), RootProviders::Creation::AtOnce);
        providers.fromContainer<Unregistered>(QStringLiteral("Unregistered"), RootProviders::Creation::AtOnce);
        // Registering a provider does not need its holder to be obtainable: the list includes the
        // lazy one and the one the container does not know.
        QCOMPARE(providers.names(), (QStringList{"Holder", "OtherHolder", "Unregistered"}));

        // Creates only the holders marked AtOnce. The one that cannot be found is logged and
        // skipped, and does not stop the others.
        providers.createAtOnce();
        QVERIFY(providers.isCreated(QStringLiteral("OtherHolder")));
        QVERIFY(!providers.isCreated(QStringLiteral("Holder"))); // lazily
        QVERIFY(!providers.isCreated(QStringLiteral("Unregistered")));
        QVERIFY(m_lines.contains(QStringLiteral("Provider of Unregistered is not available: it is not registered")));

        // Taken after createAtOnce, when the lazy Holder has not been made yet, so the two lookups
        // below must raise the count by exactly one.
        const int before = Holder::made;
        auto first = providers.get<Holder>();
        auto second = providers.get<Holder>();
        QVERIFY(first);
        QCOMPARE(first.get(), second.get()); // the provider keeps its own instance
        QCOMPARE(Holder::made, before + 1);
        // This asks the container itself, whose factory builds another Holder. It therefore has to
        // come after the count is compared.
        QVERIFY(locator.get<Holder>().get() != first.get());
        QCOMPARE(providers.get<OtherHolder>()->value, 5);

        // A registration that appears later is picked up by the next lookup.
        QVERIFY(!providers.get<Unregistered>());
        // A lazy singleton, unlike the factory above, returns one instance on every lookup, so the
        // provider and the container can be compared by pointer.
        locator.registerLazySingleton<Unregistered>([] { return std::make_shared<Unregistered>(); });
        QCOMPARE(providers.get<Unregistered>().get(), locator.get<Unregistered>().get());

        // The messages about Unregistered are still in the list and would spoil the count of one
        // line below.
        m_lines.clear();
        QVERIFY(!providers.get<int>());
        QCOMPARE(m_lines.size(), 1);
        QVERIFY(m_lines.first().startsWith(QStringLiteral("No provider for ")));
        locator.reset();
    }

    void snackBarsQueue()
    {
        SnackBarQueue queue;
        // While the queue does not follow navigation, a toast sent through the service must not
        // show up in it.
        queue.setFollowNavigation(false);
        QSignalSpy changes(&queue, &SnackBarQueue::currentChanged);
        QVERIFY(!queue.showing());
        NavigationService::instance().showToast(QStringLiteral("ignored"), 100, QString());
        QVERIFY(!queue.showing());

        // The first message is shown at once and no longer counts as pending, so after two calls
        // pending() is 1. The short durations let both run out within the waits below.
        queue.enqueue(QStringLiteral("one"), 150, QStringLiteral("#70AD1F"));
        queue.enqueue(QStringLiteral("two"), 150, QStringLiteral("not a colour"));
        QVERIFY(queue.showing());
        QCOMPARE(queue.text(), QStringLiteral("one"));
        QCOMPARE(queue.background(), QColor(0x70, 0xAD, 0x1F));
        QCOMPARE(queue.pending(), 1);
        QTRY_COMPARE(queue.text(), QStringLiteral("two"));
        // A colour text that cannot be parsed does not drop the message; it is shown on the
        // default background.
        QCOMPARE(queue.background(), QColor::fromRgba(SnackBarQueue::kDefaultBackground));
        QTRY_VERIFY(!queue.showing());
        QCOMPARE(queue.pending(), 0);

        queue.setFollowNavigation(true);
        // The text is compared right after the call, so the toast must reach the queue
        // synchronously. The long duration keeps it on show until dismiss() removes it.
        NavigationService::instance().showToast(QStringLiteral("from nav"), 5000, QStringLiteral("#9E9E9E"));
        QCOMPARE(queue.text(), QStringLiteral("from nav"));
        QCOMPARE(queue.background(), QColor(0x9E, 0x9E, 0x9E));
        queue.dismiss();
        QVERIFY(!queue.showing());
    }

    void lifecycleLines()
    {
        MyApp app({});
        // Becoming active or inactive logs nothing. Hidden and suspended each log the background
        // line, even when one directly follows the other.
        app.didChangeAppLifecycleState(Qt::ApplicationActive);
        app.didChangeAppLifecycleState(Qt::ApplicationInactive);
        QVERIFY(m_lines.isEmpty());
        app.didChangeAppLifecycleState(Qt::ApplicationHidden);
        app.didChangeAppLifecycleState(Qt::ApplicationSuspended);
        QCOMPARE(m_lines, (QStringList{"App is in background", "App is in background"}));
        QVERIFY(!app.secondaryWindow());
    }

    void routeTable()
    {
        QVERIFY(MyApp::pageForRoute(QStringLiteral("/")));
        // An unknown route yields no page instead of falling back to the start page.
        QVERIFY(!MyApp::pageForRoute(QStringLiteral("/other")));
        const auto agreement = MyApp::pageForRoute(QStringLiteral("/agreement"));
        QCOMPARE(agreement->properties.value(QStringLiteral("viewOnly")).toBool(), false);
        // Opened by its route, the setting page gets black and white and an empty windowId,
        // whereas the secondary-window rows expect the colours and the id from the arguments.
        const auto setting = MyApp::pageForRoute(QStringLiteral("/setting"));
        QCOMPARE(setting->properties.value(QStringLiteral("mainColor")).value<QColor>(), QColor(Qt::black));
        QCOMPARE(setting->properties.value(QStringLiteral("secondColor")).value<QColor>(), QColor(Qt::white));
        QCOMPARE(setting->properties.value(QStringLiteral("windowId")).toString(), QString());
        QCOMPARE(MyApp::pageForRoute(QStringLiteral("/terms"))->view,
                 QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Welcome/TermsPage.qml")));
        QCOMPARE(MyApp::pageForRoute(QStringLiteral("/room"))->view, QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Room/RoomWindow.qml")));
        // The meeting opens the room's own window, which takes the controller it is bound to.
        QCOMPARE(MyApp::pageForRoute(QStringLiteral("/meeting"))->view, MyApp::pageView(QStringLiteral("ChatScreenDesktop")));
        // Availability depends on the QML file behind the address, not on the address being well
        // formed.
        QVERIFY(!MyApp::isAvailable(QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Nothing/There.qml"))));
        QVERIFY(MyApp::isAvailable(QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Root/Main.qml"))));
    }
};

QTEST_MAIN(TstRootShellUnits)
#include "tst_root_shell_units.moc"
