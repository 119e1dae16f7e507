// Ludo through the test backend's room: two members create and join a game and play it to a win
// while a third watches; a capture sends a pawn home; time-outs put a player in auto mode, only
// the player can switch it off, and players who leave are played for until one is left.

#include "features/games/ludo/ludo_cubit.h"
#include "features/games/ludo/ludo_move_playback.h"

#include "core/constants/system_settings.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/socket/real_chat_repo_impl.h"
#include "test_backend.h"

#include <QtCore/QJsonArray>
#include <QtTest/QtTest>

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

SocketQuery entryQuery(const QString& name)
{
    return {{q("name"), name},        {q("icon"), q("icon-1")},   {q("time"), 1712345678},
            {q("img"), QJsonValue::Null}, {q("roomName"), q("غرفة")}, {q("roomId"), q("room-1")},
            {q("status"), 0},         {q("device"), q("dev-") + name}, {q("key"), q("key-") + name},
            {q("rp"), q("s3cret-room")}, {q("fp"), q("")},       {q("ps"), false},
            {q("mp"), QJsonValue::Null}, {q("inv"), false},      {q("version"), q("1.0.0")},
            {q("os"), q("windows")}};
}

// One member in the room with the ludo holder; remembers every movement it heard.
struct Member {
    std::shared_ptr<RealChatRepoImpl> repo = std::make_shared<RealChatRepoImpl>();
    std::unique_ptr<LudoCubit> cubit;
    QString userId;
    QList<LudoMovementModel> movements;

    bool enter(const QString& name)
    {
        cubit = std::make_unique<LudoCubit>(repo, std::make_shared<ServiceManager>(repo));
        QObject::connect(cubit.get(), &LudoCubit::stateChanged, cubit.get(), [this] {
            const auto& m = cubit->state().movement;
            if (m && (movements.isEmpty() || movements.last().id != m->id))
                movements.append(*m);
        });
        repo->connect(false, entryQuery(name), {});
        repo->onEvent(nullptr, q("started"), [this](const QJsonValue& payload) {
            userId = payload.toObject().value(q("user")).toObject().value(q("_id")).toString();
        });
        return QTest::qWaitFor([this] { return !userId.isEmpty(); }, 10000);
    }
    const LudoState& state() const { return cubit->state(); }
    const LudoGameModel* game() const { return state().game ? &*state().game : nullptr; }
    const LudoPlayerModel* player(const QString& id) const { return game() ? game()->player(id) : nullptr; }
    bool status(const char* s) const { return game() && game()->status == q(s); }
    bool turnOf(const Member& m) const { return game() && game()->turnPlayerId == m.userId; }
};

constexpr int kWait = 10000;

} // namespace

class TestLudoE2e : public QObject {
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

    void cleanup() { QVERIFY(m_backend->control("POST", q("/__test/reset")).isObject()); }

    void twoPlayToAWinWhileAThirdWatches()
    {
        Member host, guest, watcher;
        QVERIFY(host.enter(q("Host")));
        QVERIFY(guest.enter(q("Guest")));
        QVERIFY(watcher.enter(q("Watcher")));

        host.cubit->createGame(2, false, q("green-blue"));
        QTRY_VERIFY_WITH_TIMEOUT(guest.status("lobby"), kWait);
        QVERIFY(!host.state().isActionInProgress);
        QCOMPARE(guest.game()->hostId, std::optional<QString>(host.userId));
        QCOMPARE(guest.player(host.userId)->color, q("green"));
        QVERIFY(guest.game()->layout);
        QCOMPARE(guest.game()->layout->coordinates().size(), 96);
        for (int cell : {82, 83, 84, 85, 94, 95, 96, 97})
            QVERIFY2(guest.game()->layout->cell(cell), qPrintable(QString::number(cell)));
        QTRY_VERIFY_WITH_TIMEOUT(watcher.state().gameCreated, kWait);
        watcher.cubit->notifyViewerJoined(false);
        QTRY_COMPARE_WITH_TIMEOUT(host.game()->viewersCount.value_or(0), 2, kWait); // creator and watcher

        guest.cubit->joinGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.status("playing"), kWait);
        QCOMPARE(watcher.player(guest.userId)->color, q("blue"));
        QVERIFY(watcher.turnOf(host));
        QVERIFY(watcher.game()->turnStartTime && watcher.game()->turnTimeoutDuration);

        // Out of turn: refused, and the error reaches only the sender.
        guest.cubit->rollDice(false);
        QTRY_VERIFY_WITH_TIMEOUT(guest.state().errorMessage, kWait);
        QVERIFY(!guest.state().isActionInProgress);

        // A 3 with every piece at home: no move, the turn passes.
        QVERIFY(m_backend->control("POST", q("/__test/ludo/dice"), QJsonObject{{q("values"), QJsonArray{3, 6}}}).isObject());
        host.cubit->rollDice(false);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.turnOf(guest), kWait);
        QCOMPARE(watcher.game()->lastDice, std::optional<qint64>(3));
        QCOMPARE(watcher.game()->lastRollBy, std::optional<QString>(host.userId));

        // A 6 brings a piece out; the host cannot move the guest's piece.
        guest.cubit->rollDice(false);
        QTRY_COMPARE_WITH_TIMEOUT(watcher.game() ? watcher.game()->diceValue.value_or(0) : 0, 6, kWait);
        QCOMPARE(watcher.game()->availableMoves, (QList<qint64>{0, 1, 2, 3}));
        host.cubit->movePiece(0, false);
        QTRY_VERIFY_WITH_TIMEOUT(host.state().errorMessage, kWait);
        guest.cubit->movePiece(2, false);
        QTRY_COMPARE_WITH_TIMEOUT(watcher.movements.size(), 1, kWait);
        const LudoMovementModel out = watcher.movements[0];
        QCOMPARE(out.playerId, guest.userId);
        QCOMPARE(out.pieceIndex, 2);
        QCOMPARE(out.pathCells, (QList<int>{114, 39})); // start cell, then blue's entry
        QTRY_VERIFY_WITH_TIMEOUT(watcher.game()->lastMove && watcher.game()->lastMove->id == out.id, kWait);
        QVERIFY(!watcher.state().movement); // the state dropped it; the board falls back to "lastMove"
        QCOMPARE(watcher.player(guest.userId)->pieces[2].cellId, std::optional<int>(39));
        QVERIFY(watcher.turnOf(guest)); // a six plays again

        // The host is one roll from home with its last piece.
        for (int i = 0; i < 4; ++i) {
            QVERIFY(m_backend->control("POST", q("/__test/ludo/piece"),
                                       QJsonObject{{q("userId"), host.userId}, {q("index"), i}, {q("position"), i < 3 ? 56 : 50}})
                        .isObject());
        }
        QVERIFY(m_backend->control("POST", q("/__test/ludo/dice"), QJsonObject{{q("values"), QJsonArray{2, 6}}}).isObject());
        guest.cubit->rollDice(false);
        QTRY_COMPARE_WITH_TIMEOUT(guest.game()->availableMoves, (QList<qint64>{2}), kWait);
        guest.cubit->movePiece(2, false);
        QTRY_VERIFY_WITH_TIMEOUT(host.turnOf(host) && !host.state().isActionInProgress, kWait);
        host.cubit->rollDice(false);
        QTRY_COMPARE_WITH_TIMEOUT(host.game()->availableMoves, (QList<qint64>{3}), kWait);
        host.cubit->movePiece(3, false);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.status("finished"), kWait);
        QCOMPARE(watcher.game()->winners.value(0), host.userId);
        QCOMPARE(watcher.player(host.userId)->ludoPoints, 100);
        QTRY_COMPARE_WITH_TIMEOUT(watcher.movements.size(), 3, kWait);
        QVERIFY(LudoMovePlayback::isWinningMove(watcher.movements.last()));
        QCOMPARE(watcher.movements.last().pathCells.last(), 83); // green's goal

        // Leaving a finished game and resetting: the state is empty again.
        host.cubit->leaveGame(false);
        host.cubit->resetLocalState(false);
        QVERIFY(!host.game());
    }

    void captureSendsAPawnHome()
    {
        Member red, yellow;
        QVERIFY(red.enter(q("Red")));
        QVERIFY(yellow.enter(q("Yellow")));
        red.cubit->createGame(2, false, q("red-yellow"));
        QTRY_VERIFY_WITH_TIMEOUT(yellow.status("lobby"), kWait);
        yellow.cubit->joinGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(red.status("playing"), kWait);
        // Red's piece on track cell 1, yellow's on cell 4 (its position 30 from entry 26).
        QVERIFY(m_backend->control("POST", q("/__test/ludo/piece"), QJsonObject{{q("userId"), red.userId}, {q("index"), 0}, {q("position"), 1}}).isObject());
        QVERIFY(m_backend->control("POST", q("/__test/ludo/piece"), QJsonObject{{q("userId"), yellow.userId}, {q("index"), 0}, {q("position"), 30}}).isObject());
        QTRY_COMPARE_WITH_TIMEOUT(red.player(yellow.userId)->pieces[0].cellId, std::optional<int>(4), kWait);
        QVERIFY(m_backend->control("POST", q("/__test/ludo/dice"), QJsonObject{{q("values"), QJsonArray{3}}}).isObject());
        red.cubit->rollDice(false);
        QTRY_COMPARE_WITH_TIMEOUT(red.game()->availableMoves, (QList<qint64>{0}), kWait);
        red.cubit->movePiece(0, false);
        QTRY_COMPARE_WITH_TIMEOUT(yellow.movements.size(), 1, kWait);
        const LudoMovementModel m = yellow.movements[0];
        QCOMPARE(m.pathCells, (QList<int>{1, 2, 3, 4}));
        QCOMPARE(m.captured.size(), 1);
        QCOMPARE(m.captured[0].playerId, yellow.userId);
        QCOMPARE(m.captured[0].pieceIndex, 0);
        QTRY_VERIFY_WITH_TIMEOUT(yellow.game()->lastMove && yellow.game()->lastMove->id == m.id, kWait);
        const LudoPieceModel home = yellow.player(yellow.userId)->pieces[0];
        QCOMPARE(home.position, -1);
        QCOMPARE(home.displayCell(), std::optional<int>(108));
        QVERIFY(yellow.turnOf(red)); // a capture plays again
    }

    void autoModeAndLeaving()
    {
        QVERIFY(m_backend->control("POST", q("/__test/ludo/config"), QJsonObject{{q("turnTimeoutMs"), 700}, {q("autoDelayMs"), 50}}).isObject());
        Member a, b, c;
        QVERIFY(a.enter(q("A")));
        QVERIFY(b.enter(q("B")));
        QVERIFY(c.enter(q("C")));
        a.cubit->createGame(3, false);
        QTRY_VERIFY_WITH_TIMEOUT(b.status("lobby") && c.status("lobby"), kWait);
        QCOMPARE(b.game()->maxPlayers, 3);
        // Every roll without a six passes the turn and keeps the pieces at home.
        QVERIFY(m_backend->control("POST", q("/__test/ludo/dice"), QJsonObject{{q("values"), QJsonArray{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}}}).isObject());
        b.cubit->joinGame(false);
        c.cubit->joinGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(c.status("playing"), kWait);
        QVERIFY(c.turnOf(a));

        // A lets the time run out: the server rolls for A and plays A from now on.
        QTRY_VERIFY_WITH_TIMEOUT(c.player(a.userId) && c.player(a.userId)->isAutoMode, kWait);
        QCOMPARE(c.game()->lastRollBy, std::optional<QString>(a.userId));
        QVERIFY(m_backend->control("POST", q("/__test/ludo/config"), QJsonObject{{q("turnTimeoutMs"), 60000}}).isObject());

        // Only A may switch A's auto mode off.
        b.cubit->disableAutoMode(false);
        b.cubit->requestState(false); // answered after the intent above, on the same socket
        QVERIFY(b.state().isLoading);
        QTRY_VERIFY_WITH_TIMEOUT(!b.state().isLoading, kWait);
        QVERIFY(b.player(a.userId)->isAutoMode);
        a.cubit->disableAutoMode(false);
        QTRY_VERIFY_WITH_TIMEOUT(!c.player(a.userId)->isAutoMode, kWait);

        // C leaves a running game: the seat stays, marked and played by the server.
        c.cubit->leaveGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(a.player(c.userId) && a.player(c.userId)->hasLeft, kWait);
        QVERIFY(a.player(c.userId)->isAutoMode);
        QVERIFY(!a.player(c.userId)->isActive);
        QVERIFY(a.status("playing"));
        // B leaves too: A is the last one playing and wins.
        b.cubit->leaveGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(a.status("finished"), kWait);
        QCOMPARE(a.game()->winners.value(0), a.userId);
        QVERIFY(!a.game()->turnPlayerId);
    }

private:
    std::unique_ptr<TestBackend> m_backend;
};

QTEST_GUILESS_MAIN(TestLudoE2e)
#include "tst_ludo_e2e.moc"
