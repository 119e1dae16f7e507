// A meeting in the whole program, as a member meets it: the room entered through the lobby, the
// meeting entered through the status chooser's meeting tool, shown on the room window's own page
// stack, and left through its back icon and the confirmation's agree. The room's floating game
// buttons (a running room match or a minimised game against the computer, and a minimised ludo
// game) are still shown over the room afterwards, whatever game state the meeting or the room sent
// meanwhile, the meeting's own billiards screen opened and closed included, and the title bar
// names the room again. A ban from the public room during a meeting
// sends the user home with nothing of the public room given back and nothing more sent for it.

#include "app_driver.h"
#include "room_member.h"

#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/games/billiards/billiards_cubit.h"
#include "features/games/billiards/billiards_overlay_manager.h"
#include "features/games/ludo/ludo_overlay_manager.h"
#include "features/root/root_providers.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QUrlQuery>
#include <QtTest/QtTest>

using namespace app_driver;

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

} // namespace

class TstMeetingInApp : public QObject {
    Q_OBJECT

    Driver d;

    void tapShown(const QString& name) { d.tapShown(name); }

    // The program's own socket of the room or of the meeting (other members have their own).
    QString socketOf(bool meeting)
    {
        for (const QJsonValue& c : d.backend->control("GET", q("/__test/connections")).toArray()) {
            const QUrlQuery query(c[q("rawQuery")].toString());
            if (query.queryItemValue(q("name")) == q("Sami") && (query.queryItemValue(q("roomId")) == q("meeting-1")) == meeting)
                return c[q("id")].toString();
        }
        return {};
    }

    int receivedOn(const QString& event, const QString& socket)
    {
        return int(d.backend->control("GET", q("/__test/received?event=%1&socket=%2").arg(event, socket)).toArray().size());
    }

    QString shownTitle() const
    {
        QQuickItem* title = shown(d.window, q("roomTitle"));
        return title ? title->property("text").toString() : QString();
    }

    // First start, the lobby's first room, entered under a name: the room window is shown.
    void enterRoom()
    {
        d.enterFirstRoom(q("Sami"));
        QTRY_VERIFY_WITH_TIMEOUT(RoomSession::instance().roomModel && !shownTitle().isEmpty(), kStepMs);
    }

    // The ludo sheet from the composer's share menu, minimised to its button.
    void minimiseLudo()
    {
        tapShown(q("composerShare"));
        tapShown(q("tileLudo"));
        tapShown(q("ludoMinimizeButton"));
        QTRY_VERIFY_WITH_TIMEOUT(LudoOverlayManager::shown(), kStepMs);
    }

    // A game against the computer from the share menu's billiards, minimised to its button.
    void minimiseComputerGame()
    {
        tapShown(q("composerShare"));
        tapShown(q("tileBilliards"));
        tapShown(q("computerCard"));
        tapShown(q("level1"));
        tapShown(q("minimizeControl"));
        QTRY_VERIFY_WITH_TIMEOUT(BilliardsOverlayManager::shown() && !shown(d.window, q("billiardsScreen")), kStepMs);
    }

    // The meeting through the status chooser's meeting tool and the meeting dialog, without a
    // password: the meeting's page is on top of the window's page stack.
    void enterMeeting()
    {
        tapShown(q("statusChooserArea"));
        tapShown(q("tool_meeting"));
        tapShown(q("meetingEnter"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(d.window, q("meetingBack")), kStepMs);
        QTRY_VERIFY_WITH_TIMEOUT(RoomSession::instance().meetingUiActive, kStepMs);
        d.settle();
    }

    // The button floats over the window, drawn where a person sees it.
    static bool floatsOver(QQuickWindow* window, QQuickItem* button)
    {
        if (!button || button->window() != window || !button->isVisible() || button->opacity() <= 0)
            return false;
        const QRectF inWindow = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        return !inWindow.isEmpty() && QRectF(QPointF(0, 0), window->size()).contains(inWindow);
    }

private slots:
    void initTestCase() { d.setUp(); }
    void init() { d.freshRun(); }
    void cleanup()
    {
        BilliardsOverlayManager::remove();
        LudoOverlayManager::remove();
        if (d.window)
            d.stop();
    }
    void cleanupTestCase() { setConsoleSink({}); }

    void leavingTheMeetingGivesTheRoomBackWhole_data()
    {
        QTest::addColumn<bool>("computerGame");
        QTest::newRow("a room match") << false;
        QTest::newRow("a game against the computer") << true;
    }

    void leavingTheMeetingGivesTheRoomBackWhole()
    {
        QFETCH(bool, computerGame);
        enterRoom();
        const QString roomName = RoomSession::instance().roomModel->name;
        QCOMPARE(shownTitle(), roomName);

        RoomMember guest;
        QVERIFY(guest.enterAs(q("Guest")));
        if (computerGame) {
            minimiseComputerGame();
            // The room's match opens and goes again: a state of that match, not of the game
            // against the computer.
            QPointer<QQuickItem> computer = BilliardsOverlayManager::shown();
            const std::shared_ptr<BilliardsCubit> games = RootProviders::instance().get<BilliardsCubit>();
            QVERIFY(games);
            guest.services->billiardsCreate(false);
            QTRY_VERIFY_WITH_TIMEOUT(games->state().game && !games->state().lastIsMeeting, kStepMs);
            guest.services->billiardsLeave(false);
            QTRY_VERIFY_WITH_TIMEOUT(!games->state().game && !games->state().lastIsMeeting, kStepMs);
            QVERIFY(computer);
            QCOMPARE(BilliardsOverlayManager::shown(), computer.data());
        } else {
            // Another member opens a match: the room shows its button.
            guest.services->billiardsCreate(false);
            QTRY_VERIFY_WITH_TIMEOUT(BilliardsOverlayManager::shown(), kStepMs);
        }
        minimiseLudo();
        QPointer<QQuickItem> billiards = BilliardsOverlayManager::shown();
        QPointer<QQuickItem> ludo = LudoOverlayManager::shown();
        QVERIFY(floatsOver(d.window, billiards));
        QVERIFY(floatsOver(d.window, ludo));

        enterMeeting();
        const QString roomSocket = socketOf(false);
        const QString meetingSocket = socketOf(true);
        QVERIFY(!meetingSocket.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(), RoomSession::instance().meetingRoomModel()->name, kStepMs);
        // The meeting has no match: its socket says so, which is nothing to the room's buttons.
        d.backend->control("POST", q("/__test/emit"),
                           QJsonObject{{q("socket"), meetingSocket}, {q("event"), q("billiards:state")},
                                       {q("args"), QJsonArray{QJsonObject{{q("status"), q("idle")}}}}});
        const std::shared_ptr<BilliardsCubit> games = RootProviders::instance().get<BilliardsCubit>();
        QVERIFY(games);
        QTRY_VERIFY_WITH_TIMEOUT(games->state().lastIsMeeting && !games->state().game, kStepMs);
        QCOMPARE(BilliardsOverlayManager::shown(), billiards.data());
        // The meeting's own billiards screen, opened from its share menu and closed again, is
        // nothing to the room's button either.
        tapShown(q("composerShare"));
        tapShown(q("tileBilliards"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(d.window, q("billiardsScreen")), kStepMs);
        tapShown(q("welcomeClose"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(d.window, q("billiardsScreen")) && shown(d.window, q("meetingBack")), kStepMs);
        QVERIFY(billiards);
        QCOMPARE(BilliardsOverlayManager::shown(), billiards.data());

        // Back through the meeting's back icon and the confirmation's agree, one press each.
        tapShown(q("meetingBack"));
        tapShown(q("leaveConfirmAgree"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(d.window, q("meetingBack")) && shown(d.window, q("composerField")), kStepMs);
        QTRY_VERIFY_WITH_TIMEOUT(receivedOn(q("explicit-leave-room"), meetingSocket) == 1, kStepMs);
        d.settle();
        d.grab(q("en"), computerGame ? q("meeting_back_computer") : q("meeting_back_match"));

        // The room's buttons are where they were, shown over the room, and the room is named.
        QVERIFY(billiards);
        QVERIFY(ludo);
        QCOMPARE(BilliardsOverlayManager::shown(), billiards.data());
        QCOMPARE(LudoOverlayManager::shown(), ludo.data());
        QVERIFY(floatsOver(d.window, billiards));
        QVERIFY(floatsOver(d.window, ludo));
        QCOMPARE(quick_probe::shown(d.window->contentItem(), q("billiards-floating-icon")), billiards.data());
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(), roomName, kStepMs);
        QCOMPARE(receivedOn(q("explicit-leave-room"), roomSocket), 0);
    }

    // The program quit while a meeting is shown over a room with its game buttons, after the
    // meeting's billiards screen was opened and closed: it ends whole (the stop crashed here).
    void quittingInAMeetingAfterItsBilliards()
    {
        enterRoom();
        RoomMember guest;
        QVERIFY(guest.enterAs(q("Guest")));
        guest.services->billiardsCreate(false);
        QTRY_VERIFY_WITH_TIMEOUT(BilliardsOverlayManager::shown(), kStepMs);
        minimiseLudo();
        enterMeeting();
        tapShown(q("composerShare"));
        tapShown(q("tileBilliards"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(d.window, q("billiardsScreen")), kStepMs);
        tapShown(q("welcomeClose"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown(d.window, q("billiardsScreen")) && shown(d.window, q("meetingBack")), kStepMs);
        d.settle();
        d.stop();
        QVERIFY(!shellWindow());
    }

    void aBanFromTheRoomDuringAMeetingIsNoReturn()
    {
        enterRoom();
        QVERIFY(MainUserSession::instance().user);
        const QString publicId = MainUserSession::instance().user->id;
        const QString roomId = RoomSession::instance().roomModel->id;
        enterMeeting();
        const QString roomSocket = socketOf(false);
        const QString meetingSocket = socketOf(true);
        QVERIFY(!roomSocket.isEmpty());
        QVERIFY(!meetingSocket.isEmpty());
        const int statuses = receivedOn(q("change-user"), roomSocket);
        const int reconnects = receivedOn(q("u-reconnect"), roomSocket);

        // An administrator of the public room bans the user there.
        d.backend->control("POST", q("/__test/emit"),
                           QJsonObject{{q("socket"), roomSocket}, {q("event"), roomId},
                                       {q("args"), QJsonArray{QJsonObject{
                                                       {q("type"), q("command-ban")},
                                                       {q("data"), QJsonObject{{q("from"), q("Admin")},
                                                                                {q("user_id"), publicId}}}}}}});
        QTRY_VERIFY_WITH_TIMEOUT(shown(d.window, q("homePage")), kStepMs);
        // The meeting is left on its own socket, and the public room once, by the ban.
        QTRY_COMPARE_WITH_TIMEOUT(receivedOn(q("explicit-leave-room"), meetingSocket), 1, kStepMs);
        QTRY_COMPARE_WITH_TIMEOUT(receivedOn(q("explicit-leave-room"), roomSocket), 1, kStepMs);
        QTRY_VERIFY_WITH_TIMEOUT(!RoomSession::instance().meetingUiActive, kStepMs);
        d.settle();
        QVERIFY(!shown(d.window, q("meetingBack")));
        QVERIFY(!shown(d.window, q("composerField")));
        // Nothing was said for the room that was left, and nothing of it is current again.
        QCOMPARE(receivedOn(q("change-user"), roomSocket), statuses);
        QCOMPARE(receivedOn(q("u-reconnect"), roomSocket), reconnects);
        QVERIFY(!RoomSession::instance().roomModel);
        QVERIFY(!MainUserSession::instance().user);
        QVERIFY(!RoomSession::instance().isMeeting());
        QCOMPARE(shownTitle(), QString());
    }
};

QTEST_MAIN(TstMeetingInApp)
#include "tst_meeting_in_app.moc"
