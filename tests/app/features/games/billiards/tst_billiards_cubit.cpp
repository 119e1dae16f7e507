// The online billiards holder: what it hears on which socket, what it publishes, what it sends.

#include "features/games/billiards/billiards_cubit.h"

#include "features/chat/data/service_manager/service_manager.h"

#include "fake_chat_repo.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

namespace {

using billiards_test::FakeChatRepo;

// Text that does not parse, or whose top level is not an object, gives an empty object without a
// failure, so a typo in a test's JSON shows up only as missing fields.
QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The repo is declared before the cubit because members are initialised in that order and the
// cubit subscribes through it. Each test, data row or loop pass that builds a Fixture starts from
// fresh state.
struct Fixture {
    std::shared_ptr<FakeChatRepo> repo = std::make_shared<FakeChatRepo>();
    BilliardsCubit cubit{repo, std::make_shared<ServiceManager>(repo)};
};

} // namespace

// Events are handed straight to the cubit's handlers by the fake repo, so the checks read the
// state right after deliver, with no event loop and no waiting.
class TestBilliardsCubit : public QObject {
    Q_OBJECT

private slots:
    void subscribesOnBothSockets()
    {
        Fixture f;
        QStringList room;
        QStringList meeting;
        for (const auto& s : f.repo->subscriptions) {
            QVERIFY(s.persistent);
            QCOMPARE(s.owner, &f.cubit);
            (s.isMeeting ? meeting : room).append(s.event);
        }
        const QStringList six{"billiards:state",      "billiards:error",    "billiards:announcement",
                              "billiards:shot-start", "billiards:snapshot", "billiards:shot-end"};
        // List equality includes the order, so subscribing to the same names in another order
        // fails here as well.
        QCOMPARE(meeting, six);
        QCOMPARE(room, six + QStringList{"billiards-room-created"});
        // Nobody listens for this event on the meeting socket, hence no handler hears it.
        QCOMPARE(f.repo->deliver(QStringLiteral("billiards-room-created"), true, QJsonObject{}), 0);
    }

    // A snapshot outlives a state event only while the phase is simulating. The icon signal is
    // expected whenever the game is over or absent, so the finished row both keeps its game and
    // fires the signal, while the idle and missing status rows drop the game.
    void gameStates_data()
    {
        QTest::addColumn<QJsonValue>("payload");
        QTest::addColumn<bool>("hasGame");
        QTest::addColumn<bool>("keepsSnapshot");
        QTest::addColumn<bool>("iconRemoved");
        QTest::newRow("active, aiming") << QJsonValue(obj(R"({"id": "g", "status": "active", "phase": "aiming"})"))
                                        << true << false << false;
        QTest::newRow("active, balls moving")
            << QJsonValue(obj(R"({"id": "g", "status": "active", "phase": "simulating"})")) << true << true << false;
        QTest::newRow("lobby") << QJsonValue(obj(R"({"id": "g", "status": "lobby"})")) << true << false << false;
        QTest::newRow("finished keeps the game") << QJsonValue(obj(R"({"id": "g", "status": "finished"})")) << true
                                                 << false << true;
        QTest::newRow("idle is no game") << QJsonValue(obj(R"({"id": "g", "status": "idle"})")) << false << false << true;
        QTest::newRow("no status is no game") << QJsonValue(obj(R"({"id": "g"})")) << false << false << true;
        QTest::newRow("not an object") << QJsonValue(QStringLiteral("x")) << false << false << true;
    }
    void gameStates()
    {
        QFETCH(QJsonValue, payload);
        QFETCH(bool, hasGame);
        QFETCH(bool, keepsSnapshot);
        QFETCH(bool, iconRemoved);
        Fixture f;
        // Fills the state with things the event under test has to settle. The error ends the flags
        // raised by the first two calls, the snapshot gives the state event something to keep or
        // drop, and the last request raises isLoading again.
        f.cubit.requestState(true);
        f.cubit.createOnlineGame(true);
        f.repo->deliver(QStringLiteral("billiards:error"), true, obj(R"({"code": "E", "message": "m"})"));
        f.repo->deliver(QStringLiteral("billiards:snapshot"), true, obj(R"({"shotId": "s", "tick": 3, "balls": []})"));
        f.cubit.requestState(true);
        QVERIFY(f.cubit.state().isLoading);
        // Attached after the preparation, so it counts only what the delivered state causes.
        QSignalSpy removed(&f.cubit, &BilliardsCubit::minimizedGameEnded);
        QCOMPARE(f.repo->deliver(QStringLiteral("billiards:state"), true, payload), 1);
        const BilliardsState& s = f.cubit.state();
        QCOMPARE(s.game.has_value(), hasGame);
        QCOMPARE(s.snapshot.has_value(), keepsSnapshot);
        QCOMPARE(removed.size(), iconRemoved ? 1 : 0);
        QVERIFY(!s.isLoading && !s.isActionInProgress);
        QVERIFY(s.lastIsMeeting);
        QVERIFY(!s.errorCode && !s.errorMessage);
    }

    // These payloads are valid objects with one nested field of the wrong type. The whole event
    // has to be dropped then, not applied up to the bad field.
    void malformedStateChangesNothing_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("payload");
        QTest::newRow("players not a list") << "billiards:state" << obj(R"({"status": "active", "players": {}})");
        QTest::newRow("pockets not a list")
            << "billiards:state" << obj(R"({"status": "active", "tableConfig": {"pockets": 3}})");
        QTest::newRow("snapshot balls not a list") << "billiards:snapshot" << obj(R"({"balls": "x"})");
    }
    void malformedStateChangesNothing()
    {
        QFETCH(QString, event);
        QFETCH(QJsonObject, payload);
        Fixture f;
        // The old state comes over the room socket and the malformed event over the meeting one,
        // so even an early change of lastIsMeeting would show. The shot leaves isActionInProgress
        // set, which must survive too.
        f.repo->deliver(QStringLiteral("billiards:state"), false, obj(R"({"id": "old", "status": "active"})"));
        f.cubit.shoot(QStringLiteral("old"), false, QStringLiteral("s1"), 0.5, 0.7);
        // A copy, not a reference: the comparison below needs the values from before the event.
        const BilliardsState before = f.cubit.state();
        QSignalSpy changes(&f.cubit, &BilliardsCubit::stateChanged);
        f.repo->deliver(event, true, payload);
        QCOMPARE(changes.size(), 0);
        QCOMPARE(f.cubit.state(), before);
    }

    // Follows one shot through start, snapshot and end. The start answers the pending action, each
    // snapshot replaces what is shown, and the end drops the snapshot and fills shotEnded.
    void shotEvents()
    {
        Fixture f;
        f.cubit.shoot(QStringLiteral("g"), true, QStringLiteral("s1"), 1.25, 0.5);
        QVERIFY(f.cubit.state().isActionInProgress);
        // The shot went out on the meeting socket and the start arrives on the room one, so
        // lastIsMeeting has to follow the event and turn false.
        f.repo->deliver(QStringLiteral("billiards:shot-start"), false, obj(R"({"shotId": "s1", "angleRadians": 1.25, "power": 0.5})"));
        QVERIFY(!f.cubit.state().isActionInProgress);
        QVERIFY(!f.cubit.state().lastIsMeeting);
        QCOMPARE(f.cubit.state().shotStarted->value(QStringLiteral("shotId")).toString(), QStringLiteral("s1"));
        f.repo->deliver(QStringLiteral("billiards:snapshot"), false, obj(R"({"shotId": "s1", "tick": 4, "balls": [{"number": 0}]})"));
        QCOMPARE(f.cubit.state().snapshot->tick, 4);
        // Not an object: ignored.
        f.repo->deliver(QStringLiteral("billiards:snapshot"), false, QJsonValue(5));
        // The text payload must not count as an end: the snapshot with tick 4 stays until a real
        // object arrives.
        f.repo->deliver(QStringLiteral("billiards:shot-end"), false, QJsonValue(QStringLiteral("x")));
        QCOMPARE(f.cubit.state().snapshot->tick, 4);
        f.repo->deliver(QStringLiteral("billiards:shot-end"), false, obj(R"({"shotId": "s1"})"));
        QVERIFY(!f.cubit.state().snapshot);
        QVERIFY(f.cubit.state().shotEnded);
        // A new shot start drops a snapshot too.
        f.repo->deliver(QStringLiteral("billiards:snapshot"), true, obj(R"({"tick": 1})"));
        QVERIFY(f.cubit.state().snapshot && f.cubit.state().lastIsMeeting);
        f.repo->deliver(QStringLiteral("billiards:shot-start"), true, obj(R"({"shotId": "s2"})"));
        QVERIFY(!f.cubit.state().snapshot);
    }

    void errors_data()
    {
        QTest::addColumn<QJsonValue>("payload");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("code and message") << QJsonValue(obj(R"({"code": "NOT_YOUR_TURN", "message": "wait"})"))
                                          << "NOT_YOUR_TURN" << "wait";
        QTest::newRow("bare text") << QJsonValue(QStringLiteral("boom")) << "OLD" << "boom";
        // A numeric code becomes the text 7, and without a message the whole object is written out
        // as the message, with keys and strings unquoted.
        QTest::newRow("object without message")
            << QJsonValue(obj(R"({"code": 7, "detail": "x"})")) << "7" << "{code: 7, detail: x}";
        QTest::newRow("null keeps the old texts") << QJsonValue(QJsonValue::Null) << "OLD" << "old";
    }
    void errors()
    {
        QFETCH(QJsonValue, payload);
        QFETCH(QString, code);
        QFETCH(QString, message);
        Fixture f;
        f.repo->deliver(QStringLiteral("billiards:error"), false, obj(R"({"code": "OLD", "message": "old"})"));
        // Raises isLoading and then isActionInProgress, so the error that follows has both to end.
        // The first error's texts are already gone by then.
        f.cubit.requestState(true);
        f.cubit.joinOnlineGame(true);
        QCOMPARE(f.repo->deliver(QStringLiteral("billiards:error"), true, payload), 1);
        const BilliardsState& s = f.cubit.state();
        // The request cleared the old error, so a null payload leaves none.
        if (payload.isNull()) {
            QVERIFY(!s.errorCode && !s.errorMessage);
        } else {
            // A missing code reads as OLD here. The bare text row relies on this: its error brings
            // a message but no code, and the earlier code was cleared by the request.
            QCOMPARE(s.errorCode.value_or(QStringLiteral("OLD")), code);
            QCOMPARE(s.errorMessage.value_or(QString()), message);
        }
        QVERIFY(!s.isLoading && !s.isActionInProgress && s.lastIsMeeting);
    }

    // Counts the state changes to tell a repeated message from a new one. Two equal announcements
    // make one change and an empty one makes none; clearing makes the second, and the same text
    // after that is news again and makes the third.
    void announcements()
    {
        Fixture f;
        QSignalSpy changes(&f.cubit, &BilliardsCubit::stateChanged);
        f.repo->deliver(QStringLiteral("billiards:announcement"), true, obj(R"({"message": "hello"})"));
        f.repo->deliver(QStringLiteral("billiards:announcement"), true, obj(R"({"message": "hello"})"));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(f.cubit.state().infoMessage, std::optional<QString>(QStringLiteral("hello")));
        f.repo->deliver(QStringLiteral("billiards:announcement"), true, obj(R"({"message": ""})"));
        QCOMPARE(changes.size(), 1);
        f.cubit.clearMessages();
        QCOMPARE(changes.size(), 2);
        f.repo->deliver(QStringLiteral("billiards:announcement"), true, obj(R"({"message": "hello"})"));
        QCOMPARE(changes.size(), 3);
        // A bare string is taken as the message itself, without an object around it.
        f.repo->deliver(QStringLiteral("billiards:announcement"), false, QJsonValue(QStringLiteral("plain")));
        QCOMPARE(f.cubit.state().infoMessage, std::optional<QString>(QStringLiteral("plain")));
        QVERIFY(!f.cubit.state().lastIsMeeting);
        // A game opened in the room: the message, and the socket of the last event unchanged.
        f.repo->deliver(QStringLiteral("billiards:announcement"), true, obj(R"({"message": "m"})"));
        // The meeting announcement just before left lastIsMeeting true, so a handler that recorded
        // the room socket here would turn it false.
        f.repo->deliver(QStringLiteral("billiards-room-created"), false, QJsonObject{});
        QCOMPARE(f.cubit.state().infoMessage, std::optional<QString>(BilliardsCubit::roomCreatedMessage));
        QVERIFY(f.cubit.state().lastIsMeeting);
    }

    void intents_data()
    {
        using Intent = std::function<void(BilliardsCubit&, bool)>;
        // The fetch in the test requires the same type as this column, so the two local Intent
        // aliases have to stay identical.
        QTest::addColumn<Intent>("intent");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonValue>("payload"); // undefined: sent bare
        QTest::addColumn<bool>("isAction");
        QTest::addColumn<bool>("isLoading");
        // The two flags sort the intents: the state request loads, viewer joins and leaves raise
        // neither flag, and the rest are actions.
        QTest::newRow("state") << Intent([](BilliardsCubit& c, bool m) { c.requestState(m); }) << "billiards:get-state"
                               << QJsonValue(QJsonValue::Undefined) << false << true;
        QTest::newRow("viewer join") << Intent([](BilliardsCubit& c, bool m) { c.viewerJoin(m); })
                                     << "billiards:viewer-join" << QJsonValue(QJsonValue::Undefined) << false << false;
        QTest::newRow("viewer leave") << Intent([](BilliardsCubit& c, bool m) { c.viewerLeave(m); })
                                      << "billiards:viewer-leave" << QJsonValue(QJsonValue::Undefined) << false << false;
        QTest::newRow("create") << Intent([](BilliardsCubit& c, bool m) { c.createOnlineGame(m); }) << "billiards:create"
                                << QJsonValue(QJsonValue::Undefined) << true << false;
        QTest::newRow("join") << Intent([](BilliardsCubit& c, bool m) { c.joinOnlineGame(m); }) << "billiards:join"
                              << QJsonValue(QJsonValue::Undefined) << true << false;
        QTest::newRow("leave") << Intent([](BilliardsCubit& c, bool m) { c.leaveOnlineGame(m); }) << "billiards:leave"
                               << QJsonValue(QJsonValue::Undefined) << true << false;
        // The payload carries the game, shot, angle and power but not the socket flag, which only
        // picks the socket. The negative angle has to pass through unchanged.
        QTest::newRow("shoot") << Intent([](BilliardsCubit& c, bool m) { c.shoot("g1", m, "s1", -0.75, 0.4); })
                               << "billiards:shoot"
                               << QJsonValue(obj(R"({"gameId": "g1", "shotId": "s1", "angleRadians": -0.75, "power": 0.4})"))
                               << true << false;
        QTest::newRow("place") << Intent([](BilliardsCubit& c, bool m) { c.placeCueBall(m, -4.5, 1.25); })
                               << "billiards:place-cue-ball" << QJsonValue(obj(R"({"x": -4.5, "y": 1.25})")) << true
                               << false;
        // The socket flag comes last here, first in placeCueBall and second in shoot, so take care
        // with the order when adding a row.
        QTest::newRow("nominate") << Intent([](BilliardsCubit& c, bool m) { c.nominatePocket(4, m); })
                                  << "billiards:nominate-pocket" << QJsonValue(obj(R"({"pocketId": 4})")) << true << false;
    }
    void intents()
    {
        using Intent = std::function<void(BilliardsCubit&, bool)>;
        QFETCH(Intent, intent);
        QFETCH(QString, event);
        QFETCH(QJsonValue, payload);
        QFETCH(bool, isAction);
        QFETCH(bool, isLoading);
        for (const bool meeting : {false, true}) {
            Fixture f;
            // Both messages arrive on the opposite socket. That leaves texts to clear and sets
            // lastIsMeeting to the wrong value for the intent, so an intent that changes nothing
            // can be told from one that does.
            f.repo->deliver(QStringLiteral("billiards:error"), !meeting, obj(R"({"code": "E", "message": "m"})"));
            f.repo->deliver(QStringLiteral("billiards:announcement"), !meeting, obj(R"({"message": "i"})"));
            intent(f.cubit, meeting);
            QCOMPARE(f.repo->sent.size(), 1);
            QCOMPARE(f.repo->sent[0].event, event);
            QCOMPARE(f.repo->sent[0].isMeeting, meeting);
            // A bare event may carry no payload at all or an undefined one; both are accepted.
            if (payload.isUndefined())
                QVERIFY(!f.repo->sent[0].payload || f.repo->sent[0].payload->isUndefined());
            else
                QCOMPARE(f.repo->sent[0].payload.value_or(QJsonValue()), payload);
            const BilliardsState& s = f.cubit.state();
            QCOMPARE(s.isActionInProgress, isAction);
            QCOMPARE(s.isLoading, isLoading);
            if (isAction || isLoading) {
                QCOMPARE(s.lastIsMeeting, meeting);
                QVERIFY(!s.errorCode && !s.errorMessage);
                // Actions clear the announcement along with the error, while a state request
                // clears only the error and leaves the announcement standing.
                QCOMPARE(s.infoMessage.has_value(), !isAction);
            } else {
                // Viewer joins and leaves change nothing.
                QCOMPARE(s.lastIsMeeting, !meeting);
                QVERIFY(s.errorCode && s.infoMessage);
            }
        }
    }

    // Compares with a default state in which only lastIsMeeting is set, so the game and the
    // pending action both have to go while the last socket stays.
    void resetKeepsTheSocket()
    {
        Fixture f;
        f.repo->deliver(QStringLiteral("billiards:state"), true, obj(R"({"id": "g", "status": "active"})"));
        // Leaves isActionInProgress set, so the reset has a flag to clear besides the game.
        f.cubit.shoot(QStringLiteral("g"), true, QStringLiteral("s"), 0, 1);
        f.cubit.resetLocalState();
        BilliardsState expected;
        expected.lastIsMeeting = true;
        QCOMPARE(f.cubit.state(), expected);
    }
};

// Runs the slots with a core application only, so tests added here cannot use windows or widgets.
QTEST_GUILESS_MAIN(TestBilliardsCubit)
#include "tst_billiards_cubit.moc"
