// Two members play online billiards through the test backend's room while a third watches: seats,
// turns, a shot the server simulates and reports, and the watcher's replay of it.

#include "features/games/billiards/billiards_cubit.h"
#include "features/games/billiards/billiards_game.h"

#include "core/constants/system_settings.h"

#include "billiards_room_member.h"
#include "test_backend.h"

#include <QtCore/QUuid>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

using billiards_test::Member;
using billiards_test::q;

// The tests share one backend, started before the first of them, and run in the order they are
// declared. Members live only as long as their test, but the backend's settings and room would
// carry over, so each test after the first asks for a reset before its members enter. Most checks
// wait with a time limit, because every answer travels through a real server.
class TestBilliardsOnlineE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        // The settings must name the backend's own ports before any member enters, so this belongs
        // in initTestCase and not in a test.
        SystemSettings settings;
        QVERIFY(settings.setBackendHost(q("http://127.0.0.1")));
        settings.setRestPort(m_backend->restPort());
        settings.setLogPort(m_backend->logPort());
        SystemSettings::setInstance(settings);
    }

    void twoPlayersAndAWatcher()
    {
        // Snapshots at the pace of play, so the watcher's smoothing sees them as it would live.
        QVERIFY(m_backend->control("POST", q("/__test/billiards/config"), QJsonObject{{q("snapshotIntervalMs"), 100}}).isObject());
        Member host, guest, watcher;
        QVERIFY(host.enter(q("Host")));
        QVERIFY(guest.enter(q("Guest")));
        QVERIFY(watcher.enter(q("Watcher")));

        // The watcher joins before a game exists, so the message about the new room has to reach
        // somebody who holds no seat.
        watcher.cubit->viewerJoin(false);
        host.cubit->createOnlineGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(guest.state().game && guest.state().game->isLobby(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(watcher.state().infoMessage.value_or(QString()), BilliardsCubit::roomCreatedMessage, 10000);
        guest.cubit->joinOnlineGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(host.state().game && host.state().game->isActive(), 10000);
        // A copy, since the host's state is replaced as the game goes on while the id is needed
        // until the shot.
        const BilliardsGameModel game = *host.state().game;
        QCOMPARE(game.players.size(), 2);
        QCOMPARE(game.turnPlayerId, std::optional<QString>(host.userId));
        QCOMPARE(game.phase, q("break"));
        QCOMPARE(game.balls.size(), 16);

        // Out of turn: refused with the server's code, nothing moves.
        guest.cubit->shoot(game.id, false, QUuid::createUuid().toString(QUuid::WithoutBraces), 0, 1);
        QTRY_COMPARE_WITH_TIMEOUT(guest.state().errorCode.value_or(QString()), q("NOT_YOUR_TURN"), 10000);
        // The refusal must also end the pending action, or the guest would be stuck waiting for an
        // answer.
        QVERIFY(!guest.state().isActionInProgress);

        // The watcher's table replays what the server reports.
        BilliardsGame table({}, BilliardsPlayMode::online, {}, {}, {});
        // This table has no sounds and no callbacks; it only shows what it is fed. It starts
        // without balls and gets them from the first state that carries some.
        table.load();
        QList<int> ticks;
        // The cubit's state keeps its last game, shot start and snapshot, so one change signal can
        // show old items again. These variables remember what was already passed on, and each item
        // reaches the table once.
        QString shownShot;
        std::optional<BilliardsSnapshotModel> lastSnapshot;
        std::optional<QList<BilliardsGame::BallView>> drawnAtShotEnd;
        std::optional<BilliardsGameModel> lastGame;
        QObject::connect(watcher.cubit.get(), &BilliardsCubit::stateChanged, this, [&] {
            const BilliardsState& s = watcher.state();
            // Lobby states and states without balls are held back, as they have nothing to draw.
            if (s.game && s.game != lastGame && !s.game->isLobby() && !s.game->balls.isEmpty()) {
                // The drawing has to be saved before the sync below, because the resting state
                // puts every ball at its final place at once and would hide how far the smoothing
                // was off. Only the first such state counts.
                if (s.shotEnded && !drawnAtShotEnd && !s.game->ballsMoving())
                    drawnAtShotEnd = table.balls();
                lastGame = s.game;
                table.syncOnlineState(*s.game);
            }
            const QString started = s.shotStarted ? s.shotStarted->value(q("shotId")).toString() : QString();
            // The shot start goes in before the snapshot of the same change, since the table takes
            // snapshots only for the shot it shows.
            if (!started.isEmpty() && started != shownShot) {
                shownShot = started;
                table.applyRemoteShotStart(*s.shotStarted);
            }
            // Both tick and shot id are compared, so an equal tick from another shot still counts
            // as new.
            if (s.snapshot && (!lastSnapshot || lastSnapshot->tick != s.snapshot->tick || lastSnapshot->shotId != s.snapshot->shotId)) {
                lastSnapshot = s.snapshot;
                // Ticks are noted as they arrive, before the table can drop any, so the order
                // checked below is that of delivery.
                ticks.append(s.snapshot->tick);
                table.applySnapshot(*s.snapshot);
            }
        });
        QTimer frames;
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QObject::connect(&frames, &QTimer::timeout, this, [&] {
            const qint64 now = clock.elapsed();
            // The step is the measured time in seconds, not the nominal 16 ms. A timer that fires
            // after 40 ms advances the table by 0.04 s, so the drawing keeps pace with the
            // snapshots.
            table.update(double(now - last) / 1000);
            last = now;
        });
        frames.start(16);

        // The host chooses the id, which lets the test recognise the same shot when the watcher
        // hears of it.
        const QString shotId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        host.cubit->shoot(game.id, false, shotId, 0, 0.45);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.state().shotStarted, 10000);
        QCOMPARE(shownShot, shotId);
        // The end of the shot and the resting state are both awaited, since the checks below need
        // the final balls as well. The long limit leaves time for the balls to roll out.
        QTRY_VERIFY_WITH_TIMEOUT(watcher.state().shotEnded && watcher.state().game && !watcher.state().game->ballsMoving(), 40000);
        frames.stop();

        QVERIFY(ticks.size() > 5);
        // Sorted with no equal neighbours means strictly rising.
        QVERIFY(std::is_sorted(ticks.begin(), ticks.end()) && std::adjacent_find(ticks.begin(), ticks.end()) == ticks.end());
        // Where the watcher drew the balls when the shot ended is where the last snapshot put them.
        QVERIFY(lastSnapshot && drawnAtShotEnd);
        for (const BilliardsBallModel& reported : lastSnapshot->balls) {
            // Balls are matched by number, so the two lists need not share an order.
            const auto drawn = std::find_if(drawnAtShotEnd->begin(), drawnAtShotEnd->end(),
                                            [&](const auto& b) { return b.number == reported.number; });
            QVERIFY(drawn != drawnAtShotEnd->end());
            QCOMPARE(drawn->pocketed, reported.pocketed);
            // A pocketed ball is not drawn on the cloth, so its coordinates are not compared.
            if (!reported.pocketed) {
                const double off = std::hypot(drawn->display.x() - reported.x, drawn->display.y() - reported.y);
                // The drawing eases toward the reports and may trail a little, hence 0.35 here
                // against 1e-4 for the bodies further down.
                QVERIFY2(off < 0.35, qPrintable(QStringLiteral("ball %1 drawn %2 away").arg(reported.number).arg(off)));
            }
        }
        // And the resting state puts every body exactly there.
        const BilliardsGameModel after = *watcher.state().game;
        for (const BilliardsBallModel& b : after.balls) {
            const auto ball = table.ball(b.number);
            QCOMPARE(ball->pocketed, b.pocketed);
            if (!b.pocketed)
                QVERIFY(std::hypot(ball->position.x() - b.x, ball->position.y() - b.y) < 1e-4);
        }
        // The breaker never keeps the turn.
        QCOMPARE(after.turnPlayerId, std::optional<QString>(guest.userId));
        // The host gets its own message, which may come later than the watcher's, so this one is
        // waited for.
        QTRY_COMPARE_WITH_TIMEOUT(host.state().game->turnPlayerId, std::optional<QString>(guest.userId), 5000);

        // Leaving a running game hands it to the other player.
        host.cubit->leaveOnlineGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(guest.state().game && guest.state().game->isFinished(), 10000);
        QCOMPARE(guest.state().game->winnerId, std::optional<QString>(guest.userId));
    }

    // A player who lets the shot clock run out loses the turn: the opponent gets ball in hand and a
    // fresh clock. A shot taken in time stops the clock while the balls roll.
    void shotClockPassesTheTurn()
    {
        QVERIFY(m_backend->control("POST", q("/__test/reset")).isObject());
        QVERIFY(m_backend->control("POST", q("/__test/billiards/config"),
                                   QJsonObject{{q("shotClockMs"), 1500}, {q("snapshotIntervalMs"), 40}})
                    .isObject());
        Member host, guest;
        QVERIFY(host.enter(q("Host")));
        QVERIFY(guest.enter(q("Guest")));
        host.cubit->createOnlineGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(guest.state().game && guest.state().game->isLobby(), 10000);
        // Taken before the join is sent, so the real start lies slightly later. The 1000 ms
        // allowed below cover that delay, and the times compare because the backend runs on the
        // same machine.
        const qint64 joinedAt = QDateTime::currentMSecsSinceEpoch();
        guest.cubit->joinOnlineGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(host.state().game && host.state().game->isActive(), 10000);
        const BilliardsGameModel started = *host.state().game;
        QCOMPARE(started.turnPlayerId, std::optional<QString>(host.userId));
        QVERIFY(started.shotClockEndsAt);
        QVERIFY2(std::abs(*started.shotClockEndsAt - (joinedAt + 1500)) < 1000, "the clock runs from the start");

        // The host waits: the turn passes on time-out with ball in hand for the guest.
        QTRY_VERIFY_WITH_TIMEOUT(guest.state().game && guest.state().game->turnPlayerId == guest.userId, 10000);
        const BilliardsGameModel timedOut = *guest.state().game;
        QVERIFY(timedOut.isActive());
        QCOMPARE(timedOut.lastFoul, std::optional<QString>(q("shot-clock-expired")));
        QVERIFY(timedOut.ballInHand);
        QVERIFY(!timedOut.cueBallPlaced);
        QCOMPARE(timedOut.phase, q("ballInHand"));
        QVERIFY(QDateTime::currentMSecsSinceEpoch() >= *started.shotClockEndsAt);
        // A new clock ends about 1500 ms after the old one ran out. Asking for more than 1000
        // tells it from the old deadline and leaves some 500 ms for inaccuracy.
        QVERIFY(timedOut.shotClockEndsAt && *timedOut.shotClockEndsAt > *started.shotClockEndsAt + 1000);

        // The guest places the cue ball and breaks in time; the clock stands while balls roll,
        // even when the shot outlasts it.
        guest.cubit->placeCueBall(false, -5.15, 0);
        // The placement must be confirmed, with the phase gone from "ballInHand" to "aiming",
        // before the shot is sent.
        QTRY_VERIFY_WITH_TIMEOUT(guest.state().game->cueBallPlaced && guest.state().game->phase == q("aiming"), 10000);
        guest.cubit->shoot(timedOut.id, false, QUuid::createUuid().toString(QUuid::WithoutBraces), 0, 1);
        QTRY_VERIFY_WITH_TIMEOUT(guest.state().game->ballsMoving(), 10000);
        // While balls roll there is no deadline at all, rather than one that is merely ignored.
        QVERIFY(!guest.state().game->shotClockEndsAt);
        const qint64 shotAt = QDateTime::currentMSecsSinceEpoch();
        QTRY_VERIFY_WITH_TIMEOUT(guest.state().shotEnded && !guest.state().game->ballsMoving(), 40000);
        // This gives the next checks their meaning: had the clock kept running, it would have
        // expired during a shot this long.
        QVERIFY2(QDateTime::currentMSecsSinceEpoch() - shotAt > 1500, "the shot outlasted the clock");
        const BilliardsGameModel after = *guest.state().game;
        // No foul and any other foul both pass, since the break itself may go either way.
        QVERIFY(after.lastFoul != std::optional<QString>(q("shot-clock-expired")));
        QVERIFY(after.shotClockEndsAt && *after.shotClockEndsAt > QDateTime::currentMSecsSinceEpoch());
    }

    // A player whose socket drops has until the reconnect deadline to come back; one who does not
    // loses the game, one who does keeps playing.
    void reconnectDeadline_data()
    {
        QTest::addColumn<bool>("comesBack");
        QTest::newRow("away") << false;
        QTest::newRow("back in time") << true;
    }
    void reconnectDeadline()
    {
        QFETCH(bool, comesBack);
        QVERIFY(m_backend->control("POST", q("/__test/reset")).isObject());
        QVERIFY(m_backend->control("POST", q("/__test/billiards/config"), QJsonObject{{q("reconnectMs"), 2000}}).isObject());
        Member host, guest;
        QVERIFY(host.enter(q("Host")));
        // A fixed user id lets the guest return as the same player and lets the host's state be
        // searched for it.
        QVERIFY(guest.enter(q("Guest"), q("guest-user")));
        host.cubit->createOnlineGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(guest.state().game && guest.state().game->isLobby(), 10000);
        guest.cubit->joinOnlineGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(host.state().game && host.state().game->isActive(), 10000);

        const qint64 droppedAt = QDateTime::currentMSecsSinceEpoch();
        guest.repo->disconnect(false);
        // Looks at the host's current state at every poll. Without a game or without that player
        // it answers false, so a vanished seat does not pass for a dropped connection.
        const auto away = [&] {
            const auto p = host.state().game ? host.state().game->playerById(q("guest-user")) : std::nullopt;
            return p && !p->isConnected;
        };
        QTRY_VERIFY_WITH_TIMEOUT(away(), 10000);
        // A missing deadline becomes 0, which lies far outside the allowed second and fails the
        // check below.
        const qint64 deadline = host.state().game->playerById(q("guest-user"))->reconnectDeadline.value_or(0);
        QVERIFY2(std::abs(deadline - (droppedAt + 2000)) < 1000, qPrintable(QString::number(deadline - droppedAt)));
        // The drop alone must not end the game; only the deadline may.
        QVERIFY(host.state().game->isActive());

        if (!comesBack) {
            QTRY_VERIFY_WITH_TIMEOUT(host.state().game && host.state().game->isFinished(), 10000);
            // The forfeit must not come early either.
            QVERIFY(QDateTime::currentMSecsSinceEpoch() >= deadline);
            QCOMPARE(host.state().game->winnerId, std::optional<QString>(host.userId));
            QCOMPARE(host.state().game->finishReason, std::optional<QString>(q("disconnect-timeout")));
            return;
        }
        QVERIFY(guest.connect(q("Guest"), q("guest-user")));
        QCOMPARE(guest.userId, q("guest-user"));
        // The new connection asks for the state itself, so the guest's view is filled again before
        // play goes on.
        guest.cubit->requestState(false);
        // Being connected again is not enough: the deadline must be gone too, or it could still
        // end the game.
        QTRY_VERIFY_WITH_TIMEOUT(!away() && host.state().game->playerById(q("guest-user"))->reconnectDeadline == std::nullopt,
                                 10000);
        // Well past the old deadline (a forfeit would have been broadcast by then) the game is on.
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentMSecsSinceEpoch() > deadline + 1500, 10000);
        QVERIFY(host.state().game && host.state().game->isActive());
        QVERIFY(!host.state().game->finishReason);
    }

    // The holder's handlers are attached again to every new room socket.
    void stillHearsAfterANewSocket()
    {
        QVERIFY(m_backend->control("POST", q("/__test/reset")).isObject());
        Member host, member;
        QVERIFY(host.enter(q("Host")));
        QVERIFY(member.enter(q("Member")));
        // Connects the same member a second time. The test attaches nothing itself, and the game
        // is created only afterwards, so the lobby state and the message can arrive only if the
        // new socket has the handlers.
        QVERIFY(member.connect(q("Member")));
        host.cubit->createOnlineGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(member.state().game && member.state().game->isLobby(), 10000);
        QCOMPARE(member.state().infoMessage.value_or(QString()), BilliardsCubit::roomCreatedMessage);
    }

private:
    // Made in initTestCase and kept until the test object goes, so the ports in the settings stay
    // valid for every test.
    std::unique_ptr<TestBackend> m_backend;
};

QTEST_GUILESS_MAIN(TestBilliardsOnlineE2e)
#include "tst_billiards_online_e2e.moc"
