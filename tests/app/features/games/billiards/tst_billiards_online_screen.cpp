// The billiards screen's online page against the test backend: one member uses the real screen
// offscreen while the others use their own holders. A host creates, waits in the lobby, breaks
// with the pointer and wins when the guest walks out; a watcher sees the free seat, the match, a
// shot-clock foul and the winner. Screens are grabbed in both reading directions.

#include "features/games/billiards/billiards_cubit.h"
#include "features/games/billiards/billiards_online_model.h"
#include "features/games/billiards/billiards_table_item.h"

#include "core/constants/system_settings.h"
#include "core/di/service_locator.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/root/my_app.h"
#include "features/root/root_providers.h"
#include "billiards_room_member.h"
#include "quick_probe.h"
#include "test_backend.h"

#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>

Q_IMPORT_QML_PLUGIN(Morvex_BilliardsPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_GamesPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_NavigationPlugin)

using billiards_test::Member;
using billiards_test::q;

namespace {

// The screen as the route table builds it, for the member signed in on this machine.
struct Screen {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    explicit Screen(Member& me)
    {
        RemoteUser record;
        record.id = me.userId;
        MainUserSession::instance().update(record);
        appServiceLocator().registerFactory<BilliardsCubit>([cubit = me.cubit] { return cubit; });
        RootProviders::instance().clear();
        RootProviders::instance().fromContainer<BilliardsCubit>(q("BilliardsCubit"));

        engine.addImportPath(q("qrc:/qt/qml"));
        const auto page = MyApp::pageForRoute(q("/billiards"));
        if (!page)
            return;
        QQmlComponent component(&engine, page->view);
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(page->properties)));
        if (!root) {
            qWarning() << component.errors();
            return;
        }
        window.resize(1000, 580);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(1000, 580));
        window.show();
    }
    ~Screen()
    {
        root.reset();
        RootProviders::instance().clear();
        MainUserSession::resetForTests();
    }

    QQuickItem* item(const QString& name) const { return quick_probe::shown(window.contentItem(), name); }
    QString text(const QString& name) const
    {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QString();
    }
    QString textIn(const QString& parent, const QString& name) const
    {
        QQuickItem* p = item(parent);
        QQuickItem* i = p ? quick_probe::shown(p, name) : nullptr;
        return i ? i->property("text").toString() : QString();
    }
    BilliardsOnlineModel* online() const { return root->property("online").value<BilliardsOnlineModel*>(); }
    BilliardsTableItem* table() const { return root->property("onlineTable").value<BilliardsTableItem*>(); }
    QPoint at(QPointF tablePoint) const { return table()->mapToScene(table()->toItem(tablePoint)).toPoint(); }

    void click(const QString& name)
    {
        QQuickItem* target = item(name);
        QVERIFY2(target, qPrintable(name));
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }
    QImage grab(const QString& name)
    {
        const QImage image = window.grabWindow();
        image.save(QDir(quick_probe::screensDir()).filePath(name));
        return image;
    }
};

} // namespace

class TestBilliardsOnlineScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        SystemSettings settings;
        QVERIFY(settings.setBackendHost(q("http://127.0.0.1")));
        settings.setRestPort(m_backend->restPort());
        settings.setLogPort(m_backend->logPort());
        SystemSettings::setInstance(settings);
    }
    void init()
    {
        QVERIFY(m_backend->control("POST", q("/__test/reset")).isObject());
    }
    void cleanup() { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }

    void languages_data()
    {
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << false << q("en");
        QTest::newRow("Arabic") << true << q("ar");
    }

    void hostCreatesBreaksAndWins_data() { languages_data(); }
    void hostCreatesBreaksAndWins()
    {
        QFETCH(bool, rightToLeft);
        QFETCH(QString, language);
        QGuiApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        Member host, guest;
        QVERIFY(host.enter(q("Host")));
        QVERIFY(guest.enter(q("Guest")));
        Screen s(host);
        QVERIFY(s.root);
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        // One opening of the screen holds one set of sound players, shared by its two tables.
        auto* computerTable = s.root->property("table").value<BilliardsTableItem*>();
        QVERIFY(computerTable && computerTable != s.table());
        QCOMPARE(&s.table()->sounds(), &computerTable->sounds());

        // With no match the card invites to one.
        QCOMPARE(s.text(q("onlineSubtitle")), q("العب ضد شخص من الموجودين في الغرفة"));
        QVERIFY(!s.item(q("availableBadge")));
        s.click(q("onlineCard"));
        QTRY_VERIFY_WITH_TIMEOUT(s.item(q("createButton")), 10000);
        QCOMPARE(s.text(q("lobbyTitle")), q("مباراة أونلاين داخل الغرفة"));
        s.grab(q("billiards_online_nomatch_%1.png").arg(language));

        // Create: the lobby with the host's seat taken and the second seat free.
        s.click(q("createButton"));
        QTRY_VERIFY_WITH_TIMEOUT(s.online()->view() == q("lobby"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(guest.state().game && guest.state().game->isLobby(), 10000);
        QCOMPARE(guest.state().game->players.value(0).userId, host.userId);
        QCOMPARE(s.text(q("lobbyText")), q("تم حجز مقعدك. تبدأ المباراة فور انضمام اللاعب الثاني."));
        QVERIFY(!s.item(q("joinButton")));
        s.grab(q("billiards_online_lobby_host_%1.png").arg(language));

        // The guest sits down: the match starts on the screen with the host's clock running.
        guest.cubit->joinOnlineGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(s.item(q("onlinePlayView")), 10000);
        QTRY_VERIFY(s.textIn(q("miniPlayer1"), q("seatName")) == q("أنت"));
        QCOMPARE(s.textIn(q("miniPlayer2"), q("seatName")), q("Guest"));
        QCOMPARE(s.textIn(q("miniPlayer1"), q("seatStatus")), q("طاولة مفتوحة"));
        QVERIFY(quick_probe::shown(s.item(q("miniPlayer1")), q("shotClockRing")));
        QVERIFY(!quick_probe::shown(s.item(q("miniPlayer2")), q("shotClockRing")));
        QCOMPARE(s.table()->game()->mode(), BilliardsPlayMode::online);
        // The display sits above the table: no pocket under it.
        const QQuickItem* hud = s.item(q("onlineHud"));
        QVERIFY(hud->mapToScene({0, hud->height()}).y() <= s.table()->mapToScene({0, 0}).y());
        s.grab(q("billiards_online_play_%1.png").arg(language));

        // The back key asks a player of the running match first, as the close button does;
        // playing on keeps the match and sends nothing.
        s.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        QTest::keyClick(&s.window, Qt::Key_Escape);
        QTRY_VERIFY(s.item(q("keepPlaying")));
        s.click(q("keepPlaying"));
        QTRY_VERIFY(!s.item(q("keepPlaying")));
        QVERIFY(s.item(q("onlinePlayView")));
        QVERIFY(host.state().game && host.state().game->isActive());

        // A pull on the table breaks: the server hears the host's shot and everyone sees it.
        QTest::mousePress(&s.window, Qt::LeftButton, {}, s.at({-5.15 - 0.8, 0}));
        QTest::mouseMove(&s.window, s.at({-5.15 - 1.6, 0}));
        QTest::mouseMove(&s.window, s.at({-5.15 - 3.3, 0}));
        QTest::mouseRelease(&s.window, Qt::LeftButton, {}, s.at({-5.15 - 3.3, 0}));
        QTRY_VERIFY_WITH_TIMEOUT(guest.state().shotStarted, 10000);
        const QString shotId = guest.state().shotStarted->value(q("shotId")).toString();
        QVERIFY(!shotId.isEmpty());
        QCOMPARE(guest.state().shotStarted->value(q("gameId")).toString(), guest.state().game->id);
        QCOMPARE(s.table()->game()->onlineShotId(), std::optional<QString>(shotId));
        QTRY_VERIFY_WITH_TIMEOUT(s.table()->game()->lastSnapshotTick() > 0, 10000);
        // The breaker never keeps the turn: the ring moves to the guest.
        QTRY_VERIFY_WITH_TIMEOUT(host.state().game && host.state().game->turnPlayerId == guest.userId, 40000);
        QTRY_VERIFY(quick_probe::shown(s.item(q("miniPlayer2")), q("shotClockRing")));
        QVERIFY(!quick_probe::shown(s.item(q("miniPlayer1")), q("shotClockRing")));
        // Out of turn the table refuses to shoot and nothing is sent.
        QVERIFY(!BilliardsOnlineModel::canShoot(host.state().game, host.userId));

        // The guest walks out: the host wins.
        guest.cubit->leaveOnlineGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(s.item(q("onlineFinish")), 10000);
        QCOMPARE(s.textIn(q("onlineFinish"), q("finishTitle")), q("فزت بالمباراة!"));
        QCOMPARE(s.textIn(q("onlineFinish"), q("finishReason")), q("انسحاب اللاعب الآخر"));
        QVERIFY(!quick_probe::shown(s.item(q("onlineFinish")), q("replayButton")));
        s.grab(q("billiards_online_finish_%1.png").arg(language));
    }

    void watcherSeesSeatMatchFoulAndWinner_data() { languages_data(); }
    void watcherSeesSeatMatchFoulAndWinner()
    {
        QFETCH(bool, rightToLeft);
        QFETCH(QString, language);
        QGuiApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        QVERIFY(m_backend->control("POST", q("/__test/billiards/config"), QJsonObject{{q("shotClockMs"), 2500}}).isObject());
        Member host, guest, watcher;
        QVERIFY(host.enter(q("Host")));
        QVERIFY(guest.enter(q("Guest")));
        QVERIFY(watcher.enter(q("Watcher")));
        host.cubit->createOnlineGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.state().game && watcher.state().game->isLobby(), 10000);

        std::optional<Screen> s;
        s.emplace(watcher);
        QVERIFY(s->root);
        QVERIFY(QTest::qWaitForWindowExposed(&s->window));
        // The card tells of the waiting match; the watcher counts as a viewer on the server.
        QTRY_COMPARE_WITH_TIMEOUT(s->text(q("onlineSubtitle")), q("مباراة بانتظار اللاعب الثاني"), 10000);
        QVERIFY(s->item(q("availableBadge")));
        QTRY_COMPARE_WITH_TIMEOUT(host.state().game->viewersCount, 1, 10000);
        s->click(q("onlineCard"));
        QTRY_VERIFY_WITH_TIMEOUT(s->item(q("joinButton")), 10000);
        QCOMPARE(s->text(q("lobbyText")), q("يوجد مقعد متاح. انضم لتبدأ المباراة مباشرة."));
        s->grab(q("billiards_online_lobby_free_seat_%1.png").arg(language));

        // The guest takes the seat; the watcher sees the match, and the host lets the clock run out.
        guest.cubit->joinOnlineGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(s->item(q("onlinePlayView")), 10000);
        QCOMPARE(s->textIn(q("miniPlayer1"), q("seatName")), q("Host"));
        QCOMPARE(s->textIn(q("miniPlayer2"), q("seatName")), q("Guest"));
        QCOMPARE(s->text(q("viewersCount")), q("👁 1"));
        QTRY_COMPARE_WITH_TIMEOUT(s->text(q("onlineFoul")), q("خطأ: انتهاء وقت الضربة"), 10000);
        QVERIFY(quick_probe::shown(s->item(q("miniPlayer2")), q("shotClockRing")));
        s->grab(q("billiards_online_watch_foul_%1.png").arg(language));

        // The host leaves: the watcher is told who won.
        host.cubit->leaveOnlineGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(s->item(q("onlineFinish")), 10000);
        QCOMPARE(s->textIn(q("onlineFinish"), q("finishTitle")), q("الفائز: Guest"));

        // Closing as a watcher asks nothing and stops watching once.
        s->click(q("finishClose"));
        QVERIFY(!s->item(q("keepPlaying"))); // no question for a watcher
        s.reset();
        QTRY_COMPARE_WITH_TIMEOUT(guest.state().game ? guest.state().game->viewersCount : -1, 0, 10000);
    }

private:
    std::unique_ptr<TestBackend> m_backend;
};

QTEST_MAIN(TestBilliardsOnlineScreen)
#include "tst_billiards_online_screen.moc"
