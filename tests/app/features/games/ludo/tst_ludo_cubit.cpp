// The ludo holder: which sockets it hears, what each event makes of the state, what intents send.

#include "features/games/ludo/ludo_cubit.h"

#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/socket/real_chat_repo.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

namespace {

// Keeps the subscriptions and what was sent; delivers events by hand.
class RecordingRepo : public RealChatRepo {
public:
    // One record per registration. The same event name is registered on both sockets, so a handler
    // is identified by event and isMeeting together, not by name alone.
    struct Subscription {
        QString event;
        ChatEventHandler handler;
        bool isMeeting;
        bool persistent;
    };
    // One record per outgoing emit. payload stays an optional so that an event sent with no body
    // can be told from one sent with a JSON value.
    struct Sent {
        QString event;
        bool isMeeting;
        std::optional<QJsonValue> payload;
    };
    QList<Subscription> subscriptions;
    QList<Sent> sent;

    void connect(bool, const SocketQuery&, const ChatSocketCallbacks&) override {}
    void onEvent(const QObject*, const QString& event, ChatEventHandler handler, bool isMeeting) override
    {
        subscriptions.append({event, std::move(handler), isMeeting, false});
    }
    // Differs from onEvent only in the persistent flag it records, which is what lets a test tell
    // which of the two registration calls was used.
    void subscribe(const QObject*, const QString& event, ChatEventHandler handler, bool isMeeting) override
    {
        subscriptions.append({event, std::move(handler), isMeeting, true});
    }
    void emitEvent(const QString& event, bool isMeeting, const std::optional<QJsonValue>& payload) override
    {
        sent.append({event, isMeeting, payload});
    }
    void disconnect(bool) override {}
    void reconnect() override {}
    bool isConnected(bool) const override { return true; }

    // Runs the matching handlers synchronously, so the state can be checked on the next line. The
    // returned count is 0 when nothing listens on that socket and 2 if an event was registered
    // twice.
    int deliver(const QString& event, bool isMeeting, const QJsonValue& payload)
    {
        int heard = 0;
        for (const auto& s : subscriptions) {
            if (s.event == event && s.isMeeting == isMeeting) {
                s.handler(payload);
                ++heard;
            }
        }
        return heard;
    }
};

// Text that fails to parse gives a null document and therefore comes back as an empty array, not
// as an error. A bare string is not a document here, so tests that need one build the QJsonValue
// directly.
QJsonValue fromText(const char* text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text));
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

// A complete game with one player and one piece that the cubit accepts, used wherever a test needs
// a game to be present.
const char* kLobby = R"({"id":"g1","status":"lobby","maxPlayers":2,"hostId":"a",
    "players":[{"userId":"a","name":"A","color":"red","pieces":[{"index":0,"position":-1,"startCellId":100}]}]})";

// Member order matters: repo must be declared first because the initializer of cubit reads it. The
// cubit and the ServiceManager share this one repo, so whatever either sends or subscribes to ends
// up in the same lists.
struct Fixture {
    std::shared_ptr<RecordingRepo> repo = std::make_shared<RecordingRepo>();
    LudoCubit cubit{repo, std::make_shared<ServiceManager>(repo)};
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. Every test builds its own Fixture, so no state carries over between
// tests or rows.
class TestLudoCubit : public QObject {
    Q_OBJECT

private slots:
    // Nothing is called on the cubit here, so all the registrations come from constructing the
    // fixture. The list comparisons also fix the order: nine events on the room socket, four on
    // the meeting socket.
    void subscribesOnBothSockets()
    {
        Fixture f;
        QStringList room, meeting;
        for (const auto& s : f.repo->subscriptions) {
            QVERIFY2(s.persistent, qPrintable(s.event)); // attached again after every connect
            (s.isMeeting ? meeting : room) << s.event;
        }
        QCOMPARE(room, (QStringList{"ludo:state", "ludo:error", "ludo:announcement", "ludo:movement",
                                    "meeting-ludo:state", "meeting-ludo:error", "meeting-ludo:announcement",
                                    "meeting-ludo:movement", "ludo-room-created"}));
        QCOMPARE(meeting, (QStringList{"ludo:state", "ludo:error", "ludo:announcement", "ludo:movement"}));
    }

    void stateSetsGameAndSocket_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("onMeetingSocket");
        QTest::addColumn<bool>("expectMeeting");

        QTest::newRow("room") << "ludo:state" << false << false;
        // The event arrives on the room socket, yet the prefix in its name alone must mark the
        // game as a meeting one.
        QTest::newRow("relayed meeting") << "meeting-ludo:state" << false << true;
        QTest::newRow("meeting socket") << "ludo:state" << true << true;
    }

    void stateSetsGameAndSocket()
    {
        QFETCH(QString, event);
        QFETCH(bool, onMeetingSocket);
        QFETCH(bool, expectMeeting);
        Fixture f;
        f.cubit.handleMovement(fromText(R"({"id":"m0","pathCells":[1,2]})"), false);
        // The opposite flag is passed so that the final lastIsMeeting check can only be met by the
        // delivered event. The call also raises isLoading, which the delivery must then lower.
        f.cubit.requestState(!expectMeeting);
        QVERIFY(f.cubit.state().isLoading);
        // Exactly one handler may hear the event; a count of 2 would mean the same state is
        // processed twice.
        QCOMPARE(f.repo->deliver(event, onMeetingSocket, fromText(kLobby)), 1);
        const LudoState& s = f.cubit.state();
        QVERIFY(s.game);
        QCOMPARE(s.game->players.size(), 1);
        QVERIFY(!s.isLoading);
        QVERIFY(!s.movement); // every game state drops the stored movement
        QCOMPARE(s.lastIsMeeting, expectMeeting);
    }

    void strictFailureKeepsPreviousState()
    {
        Fixture f;
        f.repo->deliver("ludo:state", false, fromText(kLobby));
        // Puts an action in progress before the snapshot, so the comparison below also covers the
        // busy flag and not just the game.
        f.cubit.rollDice(false);
        const LudoState before = f.cubit.state();
        // Created after the setup calls, so their emissions are not counted.
        QSignalSpy spy(&f.cubit, &LudoCubit::stateChanged);
        // A rejected payload is dropped whole: maxPlayers is 6.5, and the readable status
        // "playing" next to it must not be applied either, which leaves "lobby" in place.
        f.repo->deliver("ludo:state", false, fromText(R"({"id":"g1","status":"playing","maxPlayers":6.5})"));
        QCOMPARE(spy.count(), 0);
        QVERIFY(f.cubit.state() == before);
        QCOMPARE(f.cubit.state().game->status, QStringLiteral("lobby"));
    }

    void emptyOrIdleStateClearsGame_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("empty") << QByteArray("{}");
        QTest::newRow("idle") << QByteArray(R"({"status":"idle"})");
        // A payload that is not an object counts as "no game" and clears it, unlike a malformed
        // game object, which leaves the old state alone.
        QTest::newRow("list") << QByteArray("[1]");
    }

    void emptyOrIdleStateClearsGame()
    {
        QFETCH(QByteArray, payload);
        Fixture f;
        f.repo->deliver("ludo:announcement", false, fromText(R"({"message":"hi"})"));
        f.repo->deliver("ludo:state", false, fromText(kLobby));
        f.cubit.joinGame(false);
        // Delivered just before the clearing payload so that there is an errorMessage for it to
        // remove.
        f.repo->deliver("ludo:error", false, QJsonValue(QStringLiteral("boom")));
        f.repo->deliver("ludo:state", false, fromText(payload.constData()));
        const LudoState& s = f.cubit.state();
        QVERIFY(!s.game);
        QVERIFY(!s.isActionInProgress);
        QVERIFY(!s.errorMessage);
    }

    void announcements()
    {
        Fixture f;
        // An empty message is passed over in favour of message_en, so "Hello" is what gets stored.
        f.repo->deliver("ludo:state", false, fromText(R"({"status":"lobby","announcement":{"message":"","message_en":"Hello"}})"));
        QCOMPARE(f.cubit.state().infoMessage, std::optional<QString>(QStringLiteral("Hello")));
        QSignalSpy spy(&f.cubit, &LudoCubit::stateChanged);
        // With no usable text at all, nothing is emitted and the stored "Hello" survives.
        f.repo->deliver("ludo:announcement", false, fromText(R"({"message":""})"));
        QCOMPARE(spy.count(), 0);
        f.repo->deliver("ludo:state", false, fromText(R"({"status":"lobby"})"));
        QCOMPARE(f.cubit.state().infoMessage, std::optional<QString>(QStringLiteral("Hello"))); // kept
        f.cubit.rollDice(false);
        QVERIFY(!f.cubit.state().infoMessage); // an intent clears it
    }

    void errors()
    {
        Fixture f;
        f.cubit.rollDice(false);
        f.repo->deliver("ludo:error", false, QJsonValue(QStringLiteral("not your turn")));
        QCOMPARE(f.cubit.state().errorMessage, std::optional<QString>(QStringLiteral("not your turn")));
        QVERIFY(!f.cubit.state().isActionInProgress);
        // A valid movement also removes the error left by the previous step.
        f.repo->deliver("ludo:movement", false, fromText(R"({"id":"m1","pathCells":[1]})"));
        QVERIFY(!f.cubit.state().errorMessage);

        QSignalSpy spy(&f.cubit, &LudoCubit::stateChanged);
        // On the meeting side an error emits twice and ends with no errorMessage, whereas the room
        // error above stayed until the movement arrived. Only lastIsMeeting remains as a trace.
        f.repo->deliver("meeting-ludo:error", false, fromText(R"({"message":"full"})"));
        QCOMPARE(spy.count(), 2);
        QVERIFY(!f.cubit.state().errorMessage);
        QVERIFY(f.cubit.state().lastIsMeeting);

        // Drops the two recorded emissions so that the count below belongs to clearError alone,
        // which must stay silent when there is no error to clear.
        spy.clear();
        f.cubit.clearError();
        QCOMPARE(spy.count(), 0);
    }

    void badMovementIsDropped()
    {
        Fixture f;
        QSignalSpy spy(&f.cubit, &LudoCubit::stateChanged);
        f.repo->deliver("ludo:movement", false, fromText(R"({"id":"m1","pieceIndex":"2"})"));
        f.repo->deliver("ludo:movement", false, QJsonValue(QStringLiteral("m1")));
        QCOMPARE(spy.count(), 0);
        // Numeric strings inside pathCells are converted, so [4,"5"] becomes {4, 5}. pieceIndex
        // may be absent, while the two payloads above are dropped without an emission.
        f.repo->deliver("meeting-ludo:movement", false, fromText(R"({"id":"m2","pathCells":[4,"5"]})"));
        QCOMPARE(f.cubit.state().movement->pathCells, (QList<int>{4, 5}));
        QVERIFY(f.cubit.state().lastIsMeeting);
    }

    void intentsSendOnTheNamedSocket_data()
    {
        // Selects the case in the switch of the test below, so a new row needs a matching case
        // there.
        QTest::addColumn<int>("intent");
        QTest::addColumn<bool>("isMeeting");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QByteArray>("payload"); // empty for a bare event
        QTest::addColumn<bool>("busy");

        QTest::newRow("create two, pair") << 0 << false << "ludo:create" << QByteArray(R"({"layout":"green-blue","maxPlayers":2})") << true;
        // An empty layout must leave the key out of the payload entirely, as the exact comparison
        // with {"maxPlayers":4} shows.
        QTest::newRow("create four, meeting") << 1 << true << "ludo:create" << QByteArray(R"({"maxPlayers":4})") << true;
        QTest::newRow("join") << 2 << false << "ludo:join" << QByteArray() << true;
        QTest::newRow("leave") << 3 << true << "ludo:leave" << QByteArray() << true;
        QTest::newRow("roll") << 4 << false << "ludo:roll" << QByteArray() << true;
        QTest::newRow("move") << 5 << true << "ludo:move" << QByteArray(R"({"pieceIndex":3})") << true;
        // From here on the rows expect busy to be false: viewer notices, switching auto mode off
        // and fetching state do not mark an action as in progress.
        QTest::newRow("viewer join") << 6 << false << "ludo:viewer-join" << QByteArray() << false;
        QTest::newRow("viewer leave") << 7 << true << "ludo:viewer-leave" << QByteArray() << false;
        QTest::newRow("auto off") << 8 << false << "ludo:disable-auto-mode" << QByteArray() << false;
        QTest::newRow("state") << 9 << true << "ludo:get-state" << QByteArray() << false;
    }

    void intentsSendOnTheNamedSocket()
    {
        QFETCH(int, intent);
        QFETCH(bool, isMeeting);
        QFETCH(QString, event);
        QFETCH(QByteArray, payload);
        QFETCH(bool, busy);
        Fixture f;
        switch (intent) {
        case 0: f.cubit.createGame(2, isMeeting, QStringLiteral("green-blue")); break;
        case 1: f.cubit.createGame(4, isMeeting, QString()); break;
        case 2: f.cubit.joinGame(isMeeting); break;
        case 3: f.cubit.leaveGame(isMeeting); break;
        case 4: f.cubit.rollDice(isMeeting); break;
        case 5: f.cubit.movePiece(3, isMeeting); break;
        case 6: f.cubit.notifyViewerJoined(isMeeting); break;
        case 7: f.cubit.notifyViewerLeft(isMeeting); break;
        case 8: f.cubit.disableAutoMode(isMeeting); break;
        // The variant without loading is used because isLoading is checked to be false for every
        // row.
        case 9: f.cubit.requestStateWithoutLoading(isMeeting); break;
        }
        // Must come before the sent[0] accesses: QCOMPARE returns from the test on failure, so an
        // empty list is never indexed. It also shows that construction sends nothing.
        QCOMPARE(f.repo->sent.size(), 1);
        QCOMPARE(f.repo->sent[0].event, event);
        QCOMPARE(f.repo->sent[0].isMeeting, isMeeting);
        // A bare event may carry no payload or an empty object; both are accepted.
        if (payload.isEmpty())
            QVERIFY(!f.repo->sent[0].payload || f.repo->sent[0].payload->toObject().isEmpty());
        else
            QCOMPARE(f.repo->sent[0].payload->toObject(), fromText(payload.constData()).toObject());
        QCOMPARE(f.cubit.state().isActionInProgress, busy);
        QVERIFY(!f.cubit.state().isLoading);
    }

    void resetAndCreatedMap()
    {
        Fixture f;
        f.repo->deliver("ludo-room-created", false, fromText(R"({"gameId":"g1"})"));
        // The game state that follows must not wipe gameCreated, which is checked next.
        f.repo->deliver("ludo:state", false, fromText(kLobby));
        QVERIFY(f.cubit.state().gameCreated);
        f.cubit.resetLocalState(true);
        // After the reset everything equals a default LudoState except lastIsMeeting, which takes
        // the argument. Comparing whole states means a field the reset forgets will fail here,
        // provided the equality operator covers it.
        LudoState expected;
        expected.lastIsMeeting = true;
        QVERIFY(f.cubit.state() == expected);
    }
};

// Runs without a GUI application, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLudoCubit)
#include "tst_ludo_cubit.moc"
