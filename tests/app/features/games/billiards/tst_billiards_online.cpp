// Online play on the table: the server's states, shot starts and snapshots, the smoothing of the
// drawn balls, and the user's moves handed to the screen's callbacks.

#include "billiards_test_table.h"

#include <QtTest/QtTest>

#include <cmath>

namespace {

// Stands in for the screen around an online table. The callbacks write what the table hands out
// into the fields above it and read their answers from there. They capture this, so an Online must
// stay where it was built; after a move they would still point at the old object.
struct Online {
    bool canShoot = true;
    bool canNominate = false;
    QStringList shots; // "angle power" of each shot handed out
    QList<QPointF> placements;
    QList<int> nominations;
    // What the shoot callback answers. A value lets the strike go ahead under that id; an empty
    // optional refuses the shot, as refusedShotMovesNothing does.
    std::optional<QString> nextShotId = QStringLiteral("own-1");
    std::unique_ptr<BilliardsTestTable> table;

    explicit Online(QList<BilliardsBallModel> balls = BilliardsGame::buildStandardRack())
    {
        BilliardsGameOptions o;
        // The permissions are looked up at each call, not copied, so a test may flip them after
        // the table exists, as the nomination test does with canNominate.
        o.canShootOnline = [this] { return canShoot; };
        o.canNominateOnline = [this] { return canNominate; };
        o.onOnlineShoot = [this](double angle, double power) {
            shots.append(QStringLiteral("%1 %2").arg(angle, 0, 'f', 3).arg(power, 0, 'f', 3));
            return nextShotId;
        };
        o.onOnlineCuePlaced = [this](double x, double y) { placements.append({x, y}); };
        o.onOnlinePocketNominated = [this](int id) { nominations.append(id); };
        table = std::make_unique<BilliardsTestTable>(std::move(balls), BilliardsPlayMode::online, o);
    }
    BilliardsGame& game() { return *table->game; }
};

// Builds the smallest state the tests need, with status "active"; a test that needs another status
// overwrites it afterwards. An empty ball list leaves the balls on the table as they are:
// snapshotsInOrderOnly syncs one and still finds the 8 at (6, 3).
BilliardsGameModel state(const QString& phase, const QList<BilliardsBallModel>& balls = {},
                         const QString& turn = QStringLiteral("u1"), const QString& activeShot = {})
{
    BilliardsGameModel g;
    g.id = QStringLiteral("g1");
    g.status = QStringLiteral("active");
    g.phase = phase;
    g.balls = balls;
    g.turnPlayerId = turn;
    if (!activeShot.isEmpty())
        g.activeShotId = activeShot;
    return g;
}

BilliardsSnapshotModel snap(const QString& shot, int tick, const QList<BilliardsBallModel>& balls,
                            const QString& game = QStringLiteral("g1"))
{
    return {game, shot, tick, balls};
}

// The fields are raw JSON values so that a test can send numbers, numbers as text or nonsense
// through the same helper.
QJsonObject shotStart(const QJsonValue& id, const QJsonValue& angle, const QJsonValue& power)
{
    return {{QStringLiteral("shotId"), id}, {QStringLiteral("angleRadians"), angle}, {QStringLiteral("power"), power}};
}

bool near(QPointF a, QPointF b, double tolerance = 1e-4)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y()) <= tolerance;
}

} // namespace

class TestBilliardsOnline : public QObject {
    Q_OBJECT

private slots:
    void ownShotIsStruckOnce()
    {
        Online o;
        o.game().syncOnlineState(state(QStringLiteral("aiming")));
        // The press is 2.2 to the left of the cue ball's spot at (-5.15, 0), which is expected to
        // give angle 0 and power 0.5. No move event comes between press and release, so the press
        // alone must set the aim.
        o.game().onDragStart({-5.15 - 2.2, 0});
        o.game().onDragEnd();
        QCOMPARE(o.shots, QStringList{QStringLiteral("0.000 0.500")});
        // The two counters differ: o.shots grows when the callback is asked, table->shots only
        // when the ball is struck. A refused shot raises the first and not the second.
        QCOMPARE(o.table->shots, 1);
        QCOMPARE(o.game().onlineShotId(), std::optional<QString>(QStringLiteral("own-1")));
        o.table->frames(1);
        const double speed = o.game().ball(0)->velocity.x();
        // Power 0.5 starts the ball at 9.6, and one frame of slowing takes off about 1 %, so
        // roughly 9.5 is left.
        QVERIFY(speed > 9);
        // The server's start of the same shot and its moving state strike nothing more.
        o.game().applyRemoteShotStart(shotStart(QStringLiteral("own-1"), 0.0, 0.5));
        o.game().syncOnlineState(state(QStringLiteral("simulating"), {}, QStringLiteral("u1"), QStringLiteral("own-1")));
        QCOMPARE(o.table->shots, 1);
        o.table->frames(1);
        // A second strike would bring the speed back up to about its first value, so a lower speed
        // shows that the ball is still rolling from the first one.
        QVERIFY(o.game().ball(0)->velocity.x() < speed);
        // The resting state snaps every ball, and ends the shot.
        QList<BilliardsBallModel> rest = BilliardsGame::buildStandardRack();
        // A shot along angle 0 has no way to reach y = 2.5 in two frames, so finding the ball
        // there proves that the state moved it.
        rest[0].x = 1.5;
        rest[0].y = 2.5;
        rest[5].pocketed = true; // the 8, still on this table: one pocket sound
        o.game().syncOnlineState(state(QStringLiteral("aiming"), rest, QStringLiteral("u2")));
        QVERIFY(!o.game().onlineShotId());
        QVERIFY(near(o.table->at(0), {1.5, 2.5}));
        QCOMPARE(o.game().ball(0)->velocity, QPointF(0, 0));
        // The drawn position must jump together with the body. Easing, as after a snapshot, would
        // still be on its way here, since no frame has run since the sync.
        QVERIFY(near(o.game().ball(0)->display, {1.5, 2.5}));
        QVERIFY(o.game().ball(8)->pocketed);
        QCOMPARE(o.table->pockets, 1);
    }

    void refusedShotMovesNothing()
    {
        Online o;
        o.nextShotId.reset();
        o.game().onDragStart({-8, 0});
        o.game().onDragEnd();
        QCOMPARE(o.shots.size(), 1);
        // The request was recorded, but without an id nothing may be struck and no shot may count
        // as shown.
        QCOMPARE(o.table->shots, 0);
        QVERIFY(!o.game().onlineShotId());
    }

    void inputRefused_data()
    {
        // Each row spoils one condition and leaves the other two in order, so a failure names the
        // check that was lost.
        QTest::addColumn<bool>("canShoot");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("status");
        QTest::newRow("the screen refuses") << false << "aiming" << "active";
        QTest::newRow("balls moving") << true << "simulating" << "active";
        QTest::newRow("finished") << true << "aiming" << "finished";
    }
    void inputRefused()
    {
        QFETCH(bool, canShoot);
        QFETCH(QString, phase);
        QFETCH(QString, status);
        Online o;
        o.canShoot = canShoot;
        auto s = state(phase);
        s.status = status;
        o.game().syncOnlineState(s);
        o.game().onDragStart({-8, 0});
        QVERIFY(!o.game().isAiming());
        // The release is sent although no aim began, to show that it cannot hand out a shot by
        // itself.
        o.game().onDragEnd();
        QVERIFY(o.shots.isEmpty());
    }

    void viewerReplaysTheReportedShot_data()
    {
        QTest::addColumn<QJsonValue>("angle");
        QTest::addColumn<QJsonValue>("power");
        // The speeds are those at the strike, before any slowing. Full power is 19.2, so 0.5 gives
        // 9.6 and 0.25 gives 4.8, pointed along the angle: half a turn makes it -4.8 on x.
        QTest::addColumn<double>("vx");
        QTest::addColumn<double>("vy");
        QTest::newRow("numbers") << QJsonValue(M_PI / 2) << QJsonValue(0.5) << 0.0 << 9.6;
        QTest::newRow("texts") << QJsonValue(QStringLiteral("3.14159265")) << QJsonValue(QStringLiteral("0.25")) << -4.8 << 0.0;
        // The id is still accepted although the power cannot be read; the shot is shown, but the
        // cue ball stays at rest.
        QTest::newRow("unreadable power") << QJsonValue(1.0) << QJsonValue(QStringLiteral("hard")) << 0.0 << 0.0;
        // Finite power above 1 is cut to 1, hence 19.2 and not some huge speed. Infinite power two
        // rows below is treated as unreadable instead and gives 0.
        QTest::newRow("power beyond the cue's") << QJsonValue(M_PI / 2) << QJsonValue(1e300) << 0.0 << 19.2;
        QTest::newRow("negative power") << QJsonValue(M_PI / 2) << QJsonValue(-0.5) << 0.0 << 0.0;
        QTest::newRow("infinite power") << QJsonValue(M_PI / 2) << QJsonValue(QStringLiteral("inf")) << 0.0 << 0.0;
        // An angle that is not a number falls back to 0 while the power still counts, so the ball
        // leaves along x at 9.6.
        QTest::newRow("angle not a number") << QJsonValue(QStringLiteral("nan")) << QJsonValue(0.5) << 9.6 << 0.0;
    }
    void viewerReplaysTheReportedShot()
    {
        QFETCH(QJsonValue, angle);
        QFETCH(QJsonValue, power);
        QFETCH(double, vx);
        QFETCH(double, vy);
        // The 8 lies at (6, 3), too far away to be touched within the single frame that is played,
        // so the speed is the cue ball's own.
        Online o({ballAt(0, 0, 0), ballAt(8, 6, 3)});
        o.game().applyRemoteShotStart(shotStart(QStringLiteral("s9"), angle, power));
        QCOMPARE(o.game().onlineShotId(), std::optional<QString>(QStringLiteral("s9")));
        o.table->frames(1);
        const QPointF v = o.game().ball(0)->velocity;
        // The factor 0.99 allows for one frame of slowing: 9.6 becomes about 9.5, with 0.15 to
        // spare either way.
        QVERIFY2(std::abs(v.x() - vx * 0.99) < 0.15 && std::abs(v.y() - vy * 0.99) < 0.15,
                 qPrintable(QStringLiteral("%1,%2").arg(v.x()).arg(v.y())));
        // An empty id is no shot.
        o.game().applyRemoteShotStart(shotStart(QString(), 0.0, 1.0));
        QCOMPARE(o.game().onlineShotId(), std::optional<QString>(QStringLiteral("s9")));
    }

    void snapshotsInOrderOnly()
    {
        Online o({ballAt(0, 0, 0), ballAt(8, 6, 3)});
        o.game().syncOnlineState(state(QStringLiteral("aiming")));
        // No shot shown and the game at rest: ignored.
        o.game().applySnapshot(snap(QStringLiteral("s1"), 1, {{8, 5, 3, 0, 0, false}}));
        // The tick is -1 as long as no snapshot has been accepted.
        QCOMPARE(o.game().lastSnapshotTick(), -1);
        // With power 0 the cue ball stays still, so only snapshots can change what is drawn.
        o.game().applyRemoteShotStart(shotStart(QStringLiteral("s1"), 0.0, 0.0));
        o.game().applySnapshot(snap(QStringLiteral("s1"), 7, {{8, 5, 3, 0, 0, false}}));
        QCOMPARE(o.game().lastSnapshotTick(), 7);
        // Four snapshots that must be dropped: an older tick, another shot, another game and no
        // shot id. The last three carry tick 9, newer than 7, so only their ids can rule them out.
        // All of them put the 8 at (1, 1), which would show in the drawing if one slipped through.
        o.game().applySnapshot(snap(QStringLiteral("s1"), 5, {{8, 1, 1, 0, 0, false}}));
        o.game().applySnapshot(snap(QStringLiteral("s2"), 9, {{8, 1, 1, 0, 0, false}}));
        o.game().applySnapshot(snap(QStringLiteral("s1"), 9, {{8, 1, 1, 0, 0, false}}, QStringLiteral("other")));
        o.game().applySnapshot(snap(QString(), 9, {{8, 1, 1, 0, 0, false}}));
        QCOMPARE(o.game().lastSnapshotTick(), 7);
        // The drawing eases toward the last accepted position (5, 3), the body stays put.
        o.table->frames(60);
        QVERIFY(near(o.game().ball(8)->display, {5, 3}, 0.01));
        QVERIFY(near(o.table->at(8), {6, 3}));
        o.game().applySnapshot(snap(QStringLiteral("s1"), 8, {{8, 4, 3, 0, 0, true}}));
        QCOMPARE(o.game().lastSnapshotTick(), 8);
        QVERIFY(o.game().ball(8)->pocketed);
        // A snapshot takes the ball off the table silently.
        QCOMPARE(o.table->pockets, 0);
        // The final state with the 8 already off the table: no second sound.
        o.game().syncOnlineState(state(QStringLiteral("aiming"), {{8, 0, 0, 0, 0, true}}));
        QCOMPARE(o.table->pockets, 0);
    }

    void snapshotStartsTheShotOfAMovingGame()
    {
        Online o({ballAt(0, 0, 0), ballAt(8, 6, 3)});
        o.game().syncOnlineState(state(QStringLiteral("simulating")));
        QVERIFY(!o.game().onlineShotId());
        // The moving state named no shot, so the first snapshot supplies the id. The same snapshot
        // on a resting table is ignored, as snapshotsInOrderOnly shows.
        o.game().applySnapshot(snap(QStringLiteral("s3"), 2, {{8, 5.5, 3, 0, 0, false}}));
        QCOMPARE(o.game().onlineShotId(), std::optional<QString>(QStringLiteral("s3")));
        QCOMPARE(o.game().lastSnapshotTick(), 2);
    }

    void smootherLead_data()
    {
        QTest::addColumn<QPointF>("display");
        QTest::addColumn<QPointF>("velocity");
        // The lead is how many seconds the drawing is ahead of the report along the velocity: 0.2
        // ahead at speed 2 is 0.1 s. It stays between 0 and 0.25, and a ball at rest gets 0, since
        // there is no speed to divide by.
        QTest::addColumn<double>("lead");
        // Reported at (0, 0).
        QTest::newRow("ahead by 0.1 s") << QPointF(0.2, 0) << QPointF(2, 0) << 0.1;
        QTest::newRow("ahead by more than 0.25 s") << QPointF(2, 0) << QPointF(2, 0) << 0.25;
        QTest::newRow("behind") << QPointF(-0.2, 0) << QPointF(2, 0) << 0.0;
        QTest::newRow("at rest") << QPointF(0.2, 0) << QPointF(0, 0) << 0.0;
    }
    void smootherLead()
    {
        QFETCH(QPointF, display);
        QFETCH(QPointF, velocity);
        QFETCH(double, lead);
        BilliardsNetworkMotionSmoother s(display);
        s.applySnapshot({0, 0}, velocity);
        QVERIFY(std::abs(s.leadSeconds() - lead) < 1e-9);
        // One step adds 1/60 s of lead and moves the drawing about 18 % of the way to the prediction.
        s.update({9, 9});
        // The body position (9, 9) must have no influence while a reported target exists. In the
        // first row the lead grows to about 0.117 s, the prediction is x = 0.233, and the drawing
        // goes from 0.2 to about 0.206.
        const double expectedLead = lead + 1.0 / 60;
        QVERIFY(std::abs(s.leadSeconds() - expectedLead) < 1e-9);
        // The lead itself may grow past 0.25 s, but the prediction stops there. In the second row
        // that is x = 0.5, so the drawing is pulled back from 2 to about 1.73.
        const QPointF predicted = velocity * std::min(expectedLead, 0.25);
        const QPointF expected = display + (predicted - display) * (1 - std::exp(-12.0 / 60));
        QVERIFY(near(s.displayPosition(), expected, 1e-9));
        // Without a target the drawing follows the body.
        s.reset({1, 1});
        s.update({2, 2});
        QCOMPARE(s.displayPosition(), QPointF(2, 2));
    }

    void dragSurvivesOnlyUnchangedStates_data()
    {
        QTest::addColumn<QString>("nextTurn");
        QTest::addColumn<QString>("previousPhase");
        QTest::addColumn<bool>("keeps");
        QTest::newRow("same turn, not after a shot") << "u1" << "aiming" << true;
        QTest::newRow("another player's turn") << "u2" << "aiming" << false;
        QTest::newRow("after a shot") << "u1" << "simulating" << false;
    }
    void dragSurvivesOnlyUnchangedStates()
    {
        QFETCH(QString, nextTurn);
        QFETCH(QString, previousPhase);
        QFETCH(bool, keeps);
        Online o;
        o.game().syncOnlineState(state(QStringLiteral("aiming")));
        o.game().onDragStart({-8, 0});
        // A moving state on its own leaves the drag alone; what follows it decides.
        if (previousPhase == QLatin1String("simulating"))
            o.game().syncOnlineState(state(previousPhase, {}, QStringLiteral("u1"), QStringLiteral("s1")));
        QVERIFY(o.game().isAiming());
        // In the last row this state has the same turn and phase as the one the drag began under;
        // only the moving state in between makes the drag end.
        o.game().syncOnlineState(state(QStringLiteral("aiming"), {}, nextTurn));
        QCOMPARE(o.game().isAiming(), keeps);
        QCOMPARE(o.game().aimPower() > 0, keeps);
    }

    void ballInHandAndNominationGoToTheServer()
    {
        Online o({ballAt(0, -5, 0), ballAt(3, 0, 0), ballAt(8, 5, 2)});
        auto s = state(QStringLiteral("aiming"));
        s.ballInHand = true;
        // With the cue ball still unplaced, the drag below must move that ball instead of aiming,
        // and report the spot once.
        s.cueBallPlaced = false;
        o.game().syncOnlineState(s);
        QVERIFY(o.game().hasBallInHand());
        o.game().onDragStart({-3, 1});
        o.game().onDragEnd();
        QCOMPARE(o.placements.size(), 1);
        QVERIFY(near(o.placements[0], {-3, 1}));
        o.canNominate = true;
        QVERIFY(o.game().needsPocketNomination());
        // The tap lies near the corner whose pocket has id 5. The table reports the id through the
        // callback, and the test then syncs a state that carries it as the server's answer.
        o.game().onTapDown({8.5, 3.8});
        QCOMPARE(o.nominations, QList<int>{5});
        s.nominatedPocket = 5;
        s.ballInHand = false;
        o.game().syncOnlineState(s);
        QVERIFY(!o.game().needsPocketNomination());
    }

    void stateBeforeLoadingIsApplied()
    {
        BilliardsGameOptions options;
        BilliardsSoundCallbacks sounds;
        // The game is built by hand so that the state can arrive before load(). Loading must then
        // use the stored balls, not the standard rack, where the cue ball is not at x = -3.
        BilliardsGame game({}, BilliardsPlayMode::online, sounds, {}, options);
        QList<BilliardsBallModel> rest = BilliardsGame::buildStandardRack();
        rest[0].x = -3;
        game.syncOnlineState(state(QStringLiteral("aiming"), rest));
        QVERIFY(!game.isLoaded());
        game.load();
        QVERIFY(near(game.ball(0)->position, {-3, 0}));
    }

    void finishSoundOnce()
    {
        Online o;
        auto s = state(QStringLiteral("finished"));
        s.status = QStringLiteral("finished");
        o.game().syncOnlineState(s);
        // The same finished state may come again; the sound belongs to the change to finished, not
        // to each state that says so.
        o.game().syncOnlineState(s);
        QCOMPARE(o.table->finishes, 1);
    }
};

QTEST_GUILESS_MAIN(TestBilliardsOnline)
#include "tst_billiards_online.moc"
