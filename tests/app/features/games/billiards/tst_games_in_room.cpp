// The games' floating buttons in the real room window against the test backend: another member's
// new billiards match shows the button, which opens the online page; the user joins, minimises,
// and the button goes when the match ends; entering a room with an open match shows it too, and
// leaving the room removes both games' buttons; the ludo sheet minimises to its button and comes
// back from it. What the backend heard from the user is checked at each step.

#include "room_window_fixture.h"

#include "billiards_room_member.h"

#include "features/games/billiards/billiards_cubit.h"
#include "features/games/billiards/billiards_online_model.h"
#include "features/games/billiards/billiards_overlay_manager.h"
#include "features/games/billiards/games_room_ui.h"
#include "features/games/ludo/ludo_cubit.h"
#include "features/games/ludo/ludo_overlay_manager.h"
#include "features/games/ludo/ludo_screen_model.h"
#include "core/di/service_locator.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "features/root/my_app.h"

#include <QtCore/QJsonArray>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>

Q_IMPORT_QML_PLUGIN(Morvex_BilliardsPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LudoPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_GamesPlugin)

using billiards_test::Member;
using billiards_test::q;

class TestGamesInRoom : public QObject {
    Q_OBJECT

    RoomWindowFixture f;
    std::shared_ptr<BilliardsCubit> billiards;
    std::shared_ptr<LudoCubit> ludo;

    ChatBloc& bloc() { return *f.room->bloc; }

    // The room entered as the program does, with the games' part of the room's calls; the games'
    // holders over this member's sockets, as the application root provides them.
    void enter()
    {
        f.room = std::make_unique<JoinedRoom>(*f.backend);
        f.room->services.ui = std::make_shared<GamesRoomUi>(f.room->services.log);
        QVERIFY(f.room->enter());
        RoomContext::setCurrent(f.room->bloc.get());
        auto services = std::make_shared<ServiceManager>(f.room->repo);
        billiards = std::make_shared<BilliardsCubit>(f.room->repo, services);
        ludo = std::make_shared<LudoCubit>(f.room->repo, services);
        // Held weakly there, so the member's socket goes with this test.
        appServiceLocator().registerFactory<BilliardsCubit>([c = std::weak_ptr(billiards)] { return c.lock(); });
        appServiceLocator().registerFactory<LudoCubit>([c = std::weak_ptr(ludo)] { return c.lock(); });
        RootProviders::instance().fromContainer<BilliardsCubit>(q("BilliardsCubit"));
        RootProviders::instance().fromContainer<LudoCubit>(q("LudoCubit"));
    }

    // The room window in that language and size, shown.
    bool show(const QString& locale, QSize size)
    {
        f.loc->setLocale(locale);
        QGuiApplication::setLayoutDirection(locale == q("ar") ? Qt::RightToLeft : Qt::LeftToRight);
        f.load(size);
        return f.page && QTest::qWaitForWindowExposed(f.window.get());
    }

    // The game events the backend took from this user, oldest first, as "event room-id" lines.
    QStringList heard(const char* game)
    {
        QStringList out;
        const QJsonArray all =
            f.backend->control("GET", q("/__test/%1/received").arg(QString::fromLatin1(game))).toObject().value("received").toArray();
        for (const auto& v : all) {
            const QJsonObject e = v.toObject();
            if (e.value("userId").toString() == f.room->ownId)
                out << e.value("event").toString() + q(" ") + e.value("roomId").toString();
        }
        return out;
    }

    void click(QQuickItem* item)
    {
        QVERIFY(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    // The page a pushed route opens, laid over the room window as the page stack does.
    std::unique_ptr<QQuickItem> openRoute(const QString& route, const QVariantMap& arguments)
    {
        const auto page = MyApp::pageForRoute(route);
        if (!page)
            return {};
        QVariantMap properties = page->properties;
        for (auto it = arguments.cbegin(); it != arguments.cend(); ++it)
            properties.insert(it.key(), it.value());
        QQmlComponent component(f.engine.get(), page->view);
        std::unique_ptr<QQuickItem> screen(qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)));
        if (!screen) {
            qWarning() << component.errors();
            return {};
        }
        screen->setParentItem(f.root());
        screen->setSize(f.root()->size());
        return screen;
    }

    // The ludo sheet over the room window, as the dialog host opens it.
    QObject* openLudo(const QVariantMap& arguments)
    {
        QQmlComponent component(f.engine.get(), QUrl(q("qrc:/qt/qml/Morvex/Ludo/LudoScreen.qml")));
        QVariantMap properties = arguments;
        properties.insert(q("parent"), QVariant::fromValue(f.root()));
        QObject* sheet = component.createWithInitialProperties(properties);
        if (!sheet) {
            qWarning() << component.errors();
            return nullptr;
        }
        QMetaObject::invokeMethod(sheet, "open");
        return sheet;
    }

private slots:
    void initTestCase() { f.startBackend(); }

    void init()
    {
        f.prepare();
        QVERIFY(f.backend->control("POST", q("/__test/billiards/config"), QJsonObject{{q("shotClockMs"), 600000}}).isObject());
    }

    void cleanup()
    {
        BilliardsOverlayManager::remove();
        LudoOverlayManager::remove();
        f.tearDown();
        billiards.reset();
        ludo.reset();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void billiardsButtonFollowsTheMatch_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("English") << "en";
        QTest::newRow("Arabic") << "ar";
    }
    void billiardsButtonFollowsTheMatch()
    {
        QFETCH(QString, locale);
        enter();
        QVERIFY(show(locale, QSize(1100, 700)));
        f.grab(q("games_room_no_button_") + locale, 200);
        QVERIFY(!BilliardsOverlayManager::shown());

        // Another member opens a match: the room shows the button in this window.
        Member guest;
        QVERIFY(guest.enter(q("Guest")));
        guest.cubit->createOnlineGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(BilliardsOverlayManager::shown(), 10000);
        QQuickItem* icon = BilliardsOverlayManager::shown();
        QCOMPARE(icon->objectName(), q("billiards-floating-icon"));
        QCOMPARE(icon->window(), f.window.get());
        QVERIFY(f.room->services.log->calls.contains(q("showBilliardsOverlay")));
        f.grab(q("games_room_billiards_button_") + locale, 400);

        // Its tap removes it and opens the public room's match online, over the room.
        NavigationService::instance().resetTo(q("/room"));
        QSignalSpy pushed(&NavigationService::instance(), &NavigationService::routePushed);
        click(icon);
        QTRY_COMPARE(pushed.size(), 1);
        QVERIFY(!BilliardsOverlayManager::shown());
        QCOMPARE(pushed.first().at(0).toString(), q("/billiards"));
        const QVariantMap args = pushed.first().at(1).toMap();
        QCOMPARE(args.value("isMeeting"), QVariant(false));
        QCOMPARE(args.value("openOnline"), QVariant(true));
        std::unique_ptr<QQuickItem> screen = openRoute(q("/billiards"), args);
        QVERIFY(screen);
        auto* online = screen->property("online").value<BilliardsOnlineModel*>();
        QTRY_VERIFY_WITH_TIMEOUT(online->view() == q("lobby"), 10000);
        QTRY_COMPARE(heard("billiards"), (QStringList{q("billiards:viewer-join room-1"), q("billiards:get-state room-1")}));

        // The user takes the second seat; the match starts on the screen.
        click(f.item(q("joinButton")));
        QTRY_VERIFY_WITH_TIMEOUT(f.item(q("onlinePlayView")), 10000);
        QCOMPARE(heard("billiards").last(), q("billiards:join room-1"));

        // The other member says something: the room's chat shows over the table, blurred behind.
        guest.repo->emitEvent(q("public-msg"), false, QJsonObject{{q("text"), q("good luck")}});
        QTRY_VERIFY_WITH_TIMEOUT(f.item(q("onlineChatOverlay")) && f.item(q("onlineChatOverlay"))->opacity() == 1.0, 10000);
        QVERIFY(quick_probe::shown(f.item(q("onlineChatOverlay")), q("overlayBackdrop")));
        f.grab(q("games_room_billiards_chat_") + locale, 600);

        // Minimising: the page goes, the button comes back, nothing is sent.
        const int before = int(heard("billiards").size());
        QSignalSpy popped(&NavigationService::instance(), &NavigationService::routePopped);
        click(f.item(q("onlineMinimize")));
        QCOMPARE(popped.size(), 1);
        screen.reset();
        QVERIFY(BilliardsOverlayManager::shown());
        QCOMPARE(BilliardsOverlayManager::shown()->window(), f.window.get());
        QCOMPARE(int(heard("billiards").size()), before);
        f.grab(q("games_room_billiards_minimised_") + locale, 300);

        // The other player walks out: the match is over and the button goes.
        guest.cubit->leaveOnlineGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(billiards->state().game && billiards->state().game->isFinished(), 10000);
        QTRY_VERIFY(!BilliardsOverlayManager::shown());
        QCOMPARE(int(heard("billiards").size()), before);
    }

    // Entering a room where a match is open shows the button after the window's first frame;
    // leaving the room takes it away, and the minimised ludo button with it.
    void enteringAndLeaving()
    {
        Member host;
        QVERIFY(host.enter(q("Host")));
        host.cubit->createOnlineGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(host.state().game && host.state().game->isLobby(), 10000);

        enter();
        QVERIFY(bloc().publicEnterModel() && bloc().publicEnterModel()->billiards);
        QVERIFY(show(q("en"), QSize(1000, 700)));
        QTRY_VERIFY_WITH_TIMEOUT(BilliardsOverlayManager::shown(), 5000);
        QCOMPARE(BilliardsOverlayManager::shown()->window(), f.window.get());
        // Against the right edge, centred vertically (the room window takes its own size on entry).
        QTRY_COMPARE(BilliardsOverlayManager::shown()->position(),
                     QPointF(f.window->width() - 80, (f.window->height() - 64) / 2));

        QObject* sheet = openLudo({{q("isMeeting"), false}});
        QVERIFY(sheet);
        QTRY_VERIFY(f.item(q("ludoMinimizeButton")));
        click(f.item(q("ludoMinimizeButton")));
        QTRY_VERIFY(LudoOverlayManager::shown());
        delete sheet;

        bloc().leaveRoom();
        QVERIFY(!BilliardsOverlayManager::shown());
        QVERIFY(!LudoOverlayManager::shown());
        QVERIFY(f.room->services.log->calls.contains(q("removeBilliardsOverlay")));
        QVERIFY(f.room->services.log->calls.contains(q("removeLudoOverlay")));
        // Nobody said anything about billiards: the user only saw the button.
        QCOMPARE(heard("billiards"), QStringList{});
    }

    // The ludo sheet minimises to its floating button in the room window and comes back from it;
    // the user stays a viewer throughout.
    void ludoMinimiseAndReopen_data() { billiardsButtonFollowsTheMatch_data(); }
    void ludoMinimiseAndReopen()
    {
        QFETCH(QString, locale);
        enter();
        QVERIFY(show(locale, QSize(1000, 700)));

        QObject* sheet = openLudo({{q("isMeeting"), false}});
        QVERIFY(sheet);
        QTRY_COMPARE_WITH_TIMEOUT(heard("ludo"), (QStringList{q("ludo:viewer-join room-1"), q("ludo:get-state room-1")}), 10000);
        QTRY_VERIFY(f.item(q("ludoMinimizeButton")));
        click(f.item(q("ludoMinimizeButton")));
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QQuickItem* icon = LudoOverlayManager::shown();
        QVERIFY(icon);
        QCOMPARE(icon->window(), f.window.get());
        QTRY_COMPARE(icon->position(), QPointF(f.window->width() - 76, (f.window->height() - 60) / 2));
        f.grab(q("games_room_ludo_button_") + locale, 300);
        delete sheet;
        QCOMPARE(int(heard("ludo").size()), 2); // minimised: no viewer-leave

        // The button reopens the sheet at 0.72 of the height; the new sheet joins again.
        QSignalSpy dialogs(&NavigationService::instance(), &NavigationService::dialogRequested);
        click(icon);
        QTRY_COMPARE(dialogs.size(), 1);
        QVERIFY(!LudoOverlayManager::shown());
        QCOMPARE(dialogs.first().at(0).toString(), LudoScreenModel::kDialogName);
        const QVariantMap args = dialogs.first().at(1).toMap();
        QCOMPARE(args.value("heightFactor").toDouble(), 0.72);
        sheet = openLudo(args);
        QVERIFY(sheet);
        QTRY_COMPARE_WITH_TIMEOUT(int(heard("ludo").size()), 4, 10000);
        QCOMPARE(heard("ludo").mid(2), (QStringList{q("ludo:viewer-join room-1"), q("ludo:get-state room-1")}));
        QTRY_VERIFY(sheet->property("height").toReal() > 0);
        QCOMPARE(sheet->property("height").toReal(), f.root()->height() * 0.72);
        delete sheet;
    }
};

QTEST_MAIN(TestGamesInRoom)
#include "tst_games_in_room.moc"
