// The floating billiards button seen from the public room window: shown after the window's first
// frame when the entry answer says a match is running, shown by the room's own shows (a match just
// created) without replacing a button already there, removed when the minimised game ends and when
// the room window goes.

#include "features/games/billiards/billiards_cubit.h"
#include "features/games/billiards/billiards_overlay_manager.h"
#include "features/games/billiards/billiards_room_link.h"
#include "core/navigation/navigation_service.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/presentation/bloc/meeting_bloc.h"
#include "features/chat/presentation/bloc/room_context.h"

#include "fake_chat_repo.h"
#include "quick_probe.h"

#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(Morvex_BilliardsPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_GamesPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_NavigationPlugin)

namespace {

using billiards_test::FakeChatRepo;

QJsonObject obj(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// A room window holding the link, with the online holder over a fake socket owner.
struct RoomWindow {
    QQmlEngine engine;
    QQuickWindow window;
    std::shared_ptr<FakeChatRepo> repo = std::make_shared<FakeChatRepo>();
    std::shared_ptr<BilliardsCubit> cubit = std::make_shared<BilliardsCubit>(repo, std::make_shared<ServiceManager>(repo));
    std::unique_ptr<BilliardsRoomLink> link;

    RoomWindow() { engine.addImportPath(QStringLiteral("qrc:/qt/qml")); }
    ~RoomWindow() { link.reset(); }

    // Places a link whose entry answer said gameOnEntry in the window, not shown yet.
    bool place(bool gameOnEntry)
    {
        QQmlComponent component(&engine);
        component.setData("import Morvex.Billiards\nBilliardsRoomLink {}", QUrl());
        link.reset(qobject_cast<BilliardsRoomLink*>(component.beginCreate(engine.rootContext())));
        if (!link) {
            qWarning() << component.errors();
            return false;
        }
        link->setGameOnEntry(gameOnEntry);
        link->setCubit(cubit);
        component.completeCreate();
        window.resize(800, 500);
        link->setParentItem(window.contentItem());
        return true;
    }
    bool open(bool gameOnEntry) { return place(gameOnEntry) && show(); }
    // Shows the window and waits for its first frame; the link's first-frame work, queued at
    // that frame, has run on return.
    bool show()
    {
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        if (frames.isEmpty() && !frames.wait(5000))
            return false;
        QCoreApplication::processEvents();
        return true;
    }
};

} // namespace

class TestBilliardsRoomButton : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { BilliardsOverlayManager::remove(); }

    // The entry answer's flag after the first frame; a button already shown (a minimised game)
    // keeps its own action.
    void entryFlag_data()
    {
        QTest::addColumn<bool>("gameOnEntry");
        QTest::addColumn<bool>("minimisedBefore");
        QTest::addColumn<bool>("shown");
        QTest::newRow("match running") << true << false << true;
        QTest::newRow("no match") << false << false << false;
        QTest::newRow("minimised game stays") << true << true << true;
    }
    void entryFlag()
    {
        QFETCH(bool, gameOnEntry);
        QFETCH(bool, minimisedBefore);
        QFETCH(bool, shown);
        RoomWindow room;
        QStringList ran;
        QVERIFY(room.place(gameOnEntry));
        QQuickItem* before = nullptr;
        if (minimisedBefore) {
            // Shown by the minimised game before the window's first frame.
            QVERIFY(BilliardsOverlayManager::show(room.link.get(), [&] { ran << "minimised"; }, true));
            before = BilliardsOverlayManager::shown();
        }
        QVERIFY(room.show());
        QCOMPARE(BilliardsOverlayManager::shown() != nullptr, shown);
        if (!shown)
            return;
        QQuickItem* icon = BilliardsOverlayManager::shown();
        QCOMPARE(icon->parentItem(), room.window.contentItem());
        if (minimisedBefore)
            QCOMPARE(icon, before);

        QSignalSpy pushed(&NavigationService::instance(), &NavigationService::routePushed);
        QVERIFY(quick_probe::tap(icon));
        QTRY_VERIFY(!BilliardsOverlayManager::shown());
        if (minimisedBefore) {
            QCOMPARE(ran, QStringList{"minimised"});
            QCOMPARE(pushed.size(), 0);
            return;
        }
        QCOMPARE(pushed.size(), 1);
        QCOMPARE(pushed.first().at(0).toString(), QStringLiteral("/billiards"));
        const QVariantMap args = pushed.first().at(1).toMap();
        QCOMPARE(args.value("isMeeting"), QVariant(false));
        QCOMPARE(args.value("openOnline"), QVariant(true));
        QCOMPARE(args.value("difficulty"), QVariant(QStringLiteral("medium")));
    }

    // The room's shows carry no view: they float in the open room window, a second one keeps the
    // first button and its action, and with no room window nothing is shown.
    void roomShowsFloatInTheRoomWindow()
    {
        QStringList ran;
        {
            RoomWindow room;
            QVERIFY(room.open(false));
            QVERIFY(BilliardsOverlayManager::show(nullptr, [&] { ran << "first"; }));
            QQuickItem* first = BilliardsOverlayManager::shown();
            QVERIFY(first);
            QCOMPARE(first->window(), &room.window);
            QVERIFY(BilliardsOverlayManager::show(nullptr, [&] { ran << "second"; }));
            QCOMPARE(BilliardsOverlayManager::shown(), first);
            QVERIFY(quick_probe::tap(first));
            QTRY_COMPARE(ran, QStringList{"first"});

            // Leaving: the window and its link go, and the button with them.
            QVERIFY(BilliardsOverlayManager::show(nullptr, [&] { ran << "again"; }));
        }
        QVERIFY(!BilliardsOverlayManager::shown());
        QCOMPARE(BilliardsOverlayManager::show(nullptr, [&] { ran << "orphan"; }), false);
        QVERIFY(!BilliardsOverlayManager::shown());
        QCOMPARE(ran, QStringList{"first"});
    }

    // The meeting window opens over the public room's: its button opens the meeting's match, and
    // once it closes the public room's window is the place of the room's buttons again.
    void meetingWindowOverTheRoom()
    {
        RoomWindow room;
        QVERIFY(room.open(false));
        QVERIFY(!BilliardsOverlayManager::shown());
        QSignalSpy pushed(&NavigationService::instance(), &NavigationService::routePushed);
        {
            // The meeting window is built while its controller is the views' controller.
            auto meeting = std::make_unique<MeetingBloc>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, room.repo,
                                                         nullptr, nullptr, nullptr);
            RoomContext::setCurrent(meeting.get());
            RoomWindow meetingWindow;
            const bool opened = meetingWindow.open(true);
            RoomContext::setCurrent(nullptr);
            QVERIFY(opened);
            QQuickItem* icon = BilliardsOverlayManager::shown();
            QVERIFY(icon);
            QCOMPARE(icon->window(), &meetingWindow.window);
            QVERIFY(quick_probe::tap(icon));
            QCOMPARE(pushed.size(), 1);
            QCOMPARE(pushed.first().at(0).toString(), QStringLiteral("/billiards"));
            QCOMPARE(pushed.first().at(1).toMap().value("isMeeting"), QVariant(true));
            // A match shown again in the meeting goes with the meeting window.
            QVERIFY(BilliardsOverlayManager::show(nullptr, [] {}, false, BilliardsButtonOwner{true, false}));
            QCOMPARE(BilliardsOverlayManager::shown()->window(), &meetingWindow.window);
        }
        QVERIFY(!BilliardsOverlayManager::shown());
        // A match created later in the public room shows its button in the room's window.
        QStringList ran;
        QVERIFY(BilliardsOverlayManager::show(nullptr, [&] { ran << "room match"; }));
        QQuickItem* icon = BilliardsOverlayManager::shown();
        QVERIFY(icon);
        QCOMPARE(icon->window(), &room.window);
        QVERIFY(quick_probe::tap(icon));
        QCOMPARE(ran, QStringList{"room match"});
    }

    // The meeting's page on the room window's own page stack: when it goes, the meeting's button
    // goes with it, and the room's stays over the room.
    void meetingOnTheRoomsWindow_data()
    {
        QTest::addColumn<bool>("meetingsButton");
        QTest::newRow("the room's match") << false;
        QTest::newRow("the meeting's match") << true;
    }
    void meetingOnTheRoomsWindow()
    {
        QFETCH(bool, meetingsButton);
        RoomWindow room;
        QVERIFY(room.open(false));
        auto meeting = std::make_unique<MeetingBloc>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, room.repo,
                                                     nullptr, nullptr, nullptr);
        RoomContext::setCurrent(meeting.get());
        QQmlComponent component(&room.engine);
        component.setData("import Morvex.Billiards\nBilliardsRoomLink {}", QUrl());
        std::unique_ptr<BilliardsRoomLink> meetingLink(qobject_cast<BilliardsRoomLink*>(component.create()));
        RoomContext::setCurrent(nullptr);
        QVERIFY(meetingLink);
        QVERIFY(meetingLink->meeting());
        meetingLink->setParentItem(room.window.contentItem());
        QCOMPARE(BilliardsOverlayManager::roomContext(), meetingLink.get());
        QVERIFY(BilliardsOverlayManager::show(nullptr, [] {}, false, BilliardsButtonOwner{meetingsButton, false}));
        QPointer<QQuickItem> icon = BilliardsOverlayManager::shown();
        QVERIFY(icon);
        QCOMPARE(icon->window(), &room.window);

        meetingLink.reset();
        QCOMPARE(BilliardsOverlayManager::roomContext(), room.link.get());
        QCOMPARE(BilliardsOverlayManager::shown() != nullptr, !meetingsButton);
        QCOMPARE(icon && icon->isVisible(), !meetingsButton);
    }

    // The holder's states: the button of the match goes when there is no game or the game is
    // finished, on the socket of that match only; a game against the computer is no match.
    void gameEnd_data()
    {
        QTest::addColumn<QJsonValue>("payload");
        QTest::addColumn<bool>("fromMeeting");
        QTest::addColumn<bool>("computerGame");
        QTest::addColumn<bool>("kept");
        const QJsonValue running = obj(R"({"id": "g", "status": "active", "phase": "aiming"})");
        const QJsonValue finished = obj(R"({"id": "g", "status": "finished"})");
        const QJsonValue idle = obj(R"({"id": "g", "status": "idle"})");
        QTest::newRow("running") << running << false << false << true;
        QTest::newRow("lobby") << QJsonValue(obj(R"({"id": "g", "status": "lobby"})")) << false << false << true;
        QTest::newRow("finished") << finished << false << false << false;
        QTest::newRow("no game") << idle << false << false << false;
        QTest::newRow("the meeting's no game") << idle << true << false << true;
        QTest::newRow("the meeting's match finished") << finished << true << false << true;
        QTest::newRow("no game, a game against the computer") << idle << false << true << true;
        QTest::newRow("finished, a game against the computer") << finished << false << true << true;
    }
    void gameEnd()
    {
        QFETCH(QJsonValue, payload);
        QFETCH(bool, fromMeeting);
        QFETCH(bool, computerGame);
        QFETCH(bool, kept);
        RoomWindow room;
        QVERIFY(room.open(!computerGame));
        if (computerGame)
            QVERIFY(BilliardsOverlayManager::show(room.link.get(), [] {}, true, BilliardsButtonOwner{false, true}));
        QPointer<QQuickItem> shown = BilliardsOverlayManager::shown();
        QVERIFY(shown);
        QCOMPARE(room.repo->deliver(QStringLiteral("billiards:state"), fromMeeting, payload), 1);
        QCOMPARE(BilliardsOverlayManager::shown() != nullptr, kept);
        QCOMPARE(shown && shown->isVisible(), kept);
    }
};

QTEST_MAIN(TestBilliardsRoomButton)
#include "tst_billiards_room_button.moc"
