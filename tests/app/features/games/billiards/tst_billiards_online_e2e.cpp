// Two members play online billiards through the test backend's room while a third watches: seats,
// turns, a shot the server simulates and reports, and the watcher's replay of it.

#include "features/games/billiards/billiards_cubit.h"
#include "features/games/billiards/billiards_game.h"

#include "core/constants/system_settings.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/socket/real_chat_repo_impl.h"
#include "test_backend.h"

#include <QtCore/QUuid>
#include <QtTest/QSignalSpy>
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

// One member in the room with the online billiards holder.
struct Member {
    std::shared_ptr<RealChatRepoImpl> repo = std::make_shared<RealChatRepoImpl>();
    std::unique_ptr<BilliardsCubit> cubit;
    QString userId;

    bool enter(const QString& name)
    {
        cubit = std::make_unique<BilliardsCubit>(repo, std::make_shared<ServiceManager>(repo));
        return connect(name);
    }
    // A new room socket, as after a reconnection; the holder stays.
    bool connect(const QString& name)
    {
        userId.clear();
        repo->connect(false, entryQuery(name), {});
        repo->onEvent(nullptr, q("started"), [this](const QJsonValue& payload) {
            userId = payload.toObject().value(q("user")).toObject().value(q("_id")).toString();
        });
        return QTest::qWaitFor([this] { return !userId.isEmpty(); }, 10000);
    }
    const BilliardsState& state() const { return cubit->state(); }
};

} // namespace

class TestBilliardsOnlineE2e : public QObject {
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

    void twoPlayersAndAWatcher()
    {
        // Snapshots at the pace of play, so the watcher's smoothing sees them as it would live.
        QVERIFY(m_backend->control("POST", q("/__test/billiards/config"), QJsonObject{{q("snapshotIntervalMs"), 100}}).isObject());
        Member host, guest, watcher;
        QVERIFY(host.enter(q("Host")));
        QVERIFY(guest.enter(q("Guest")));
        QVERIFY(watcher.enter(q("Watcher")));

        watcher.cubit->viewerJoin(false);
        host.cubit->createOnlineGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(guest.state().game && guest.state().game->isLobby(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(watcher.state().infoMessage.value_or(QString()), BilliardsCubit::roomCreatedMessage, 10000);
        guest.cubit->joinOnlineGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(host.state().game && host.state().game->isActive(), 10000);
        const BilliardsGameModel game = *host.state().game;
        QCOMPARE(game.players.size(), 2);
        QCOMPARE(game.turnPlayerId, std::optional<QString>(host.userId));
        QCOMPARE(game.phase, q("break"));
        QCOMPARE(game.balls.size(), 16);

        // Out of turn: refused with the server's code, nothing moves.
        guest.cubit->shoot(game.id, false, QUuid::createUuid().toString(QUuid::WithoutBraces), 0, 1);
        QTRY_COMPARE_WITH_TIMEOUT(guest.state().errorCode.value_or(QString()), q("NOT_YOUR_TURN"), 10000);
        QVERIFY(!guest.state().isActionInProgress);

        // The watcher's table replays what the server reports.
        BilliardsGame table({}, BilliardsPlayMode::online, {}, {}, {});
        table.load();
        QList<int> ticks;
        QString shownShot;
        std::optional<BilliardsSnapshotModel> lastSnapshot;
        std::optional<QList<BilliardsGame::BallView>> drawnAtShotEnd;
        std::optional<BilliardsGameModel> lastGame;
        QObject::connect(watcher.cubit.get(), &BilliardsCubit::stateChanged, this, [&] {
            const BilliardsState& s = watcher.state();
            if (s.game && s.game != lastGame && !s.game->isLobby() && !s.game->balls.isEmpty()) {
                if (s.shotEnded && !drawnAtShotEnd && !s.game->ballsMoving())
                    drawnAtShotEnd = table.balls();
                lastGame = s.game;
                table.syncOnlineState(*s.game);
            }
            const QString started = s.shotStarted ? s.shotStarted->value(q("shotId")).toString() : QString();
            if (!started.isEmpty() && started != shownShot) {
                shownShot = started;
                table.applyRemoteShotStart(*s.shotStarted);
            }
            if (s.snapshot && (!lastSnapshot || lastSnapshot->tick != s.snapshot->tick || lastSnapshot->shotId != s.snapshot->shotId)) {
                lastSnapshot = s.snapshot;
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
            table.update(double(now - last) / 1000);
            last = now;
        });
        frames.start(16);

        const QString shotId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        host.cubit->shoot(game.id, false, shotId, 0, 0.45);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.state().shotStarted, 10000);
        QCOMPARE(shownShot, shotId);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.state().shotEnded && watcher.state().game && !watcher.state().game->ballsMoving(), 40000);
        frames.stop();

        QVERIFY(ticks.size() > 5);
        QVERIFY(std::is_sorted(ticks.begin(), ticks.end()) && std::adjacent_find(ticks.begin(), ticks.end()) == ticks.end());
        // Where the watcher drew the balls when the shot ended is where the last snapshot put them.
        QVERIFY(lastSnapshot && drawnAtShotEnd);
        for (const BilliardsBallModel& reported : lastSnapshot->balls) {
            const auto drawn = std::find_if(drawnAtShotEnd->begin(), drawnAtShotEnd->end(),
                                            [&](const auto& b) { return b.number == reported.number; });
            QVERIFY(drawn != drawnAtShotEnd->end());
            QCOMPARE(drawn->pocketed, reported.pocketed);
            if (!reported.pocketed) {
                const double off = std::hypot(drawn->display.x() - reported.x, drawn->display.y() - reported.y);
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
        QTRY_COMPARE_WITH_TIMEOUT(host.state().game->turnPlayerId, std::optional<QString>(guest.userId), 5000);

        // Leaving a running game hands it to the other player.
        host.cubit->leaveOnlineGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(guest.state().game && guest.state().game->isFinished(), 10000);
        QCOMPARE(guest.state().game->winnerId, std::optional<QString>(guest.userId));
    }

    // The holder's handlers are attached again to every new room socket.
    void stillHearsAfterANewSocket()
    {
        QVERIFY(m_backend->control("POST", q("/__test/reset")).isObject());
        Member host, member;
        QVERIFY(host.enter(q("Host")));
        QVERIFY(member.enter(q("Member")));
        QVERIFY(member.connect(q("Member")));
        host.cubit->createOnlineGame(false);
        QTRY_VERIFY_WITH_TIMEOUT(member.state().game && member.state().game->isLobby(), 10000);
        QCOMPARE(member.state().infoMessage.value_or(QString()), BilliardsCubit::roomCreatedMessage);
    }

private:
    std::unique_ptr<TestBackend> m_backend;
};

QTEST_GUILESS_MAIN(TestBilliardsOnlineE2e)
#include "tst_billiards_online_e2e.moc"
