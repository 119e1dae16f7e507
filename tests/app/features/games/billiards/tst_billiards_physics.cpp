// The table engine's world: rack, fixed steps, stop thresholds, pots, bounces and impact sounds.

#include "billiards_test_table.h"

#include "core/functions/console.h"

#include <QtTest/QtTest>

#include <cmath>

namespace {

// Runs the billiards engine without a window and checks the numbers of its world. Slots that need
// a table build their own, so nothing carries over between them. They then either start a local
// shot or set a ball's velocity directly, advance the world by frames, and read back balls, local
// state or the recorded sounds and pots. Rules with thresholds are checked by rows on both sides
// of the limit, because a value well inside would not show where the limit lies.
constexpr double kTolerance = 1e-4;

// The difference may equal the tolerance. The default of 1e-4 absorbs the rounding of the
// six-decimal rack positions in the rows below.
bool near(double a, double b, double tolerance = kTolerance)
{
    return std::abs(a - b) <= tolerance;
}

} // namespace

class TestBilliardsPhysics : public QObject {
    Q_OBJECT

private slots:
    // The rows follow from two spacings: each rack row lies 0.505818 further along x and starts
    // 0.2907 further out in y. The eight is two rows behind the apex, 2.75 + 2 * 0.505818 =
    // 3.761636, and the back row is four behind, 4.773272, with its ends at 4 * 0.2907 = 1.1628.
    void standardRack_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::newRow("cue") << 0 << -5.15 << 0.0;
        QTest::newRow("apex 1") << 1 << 2.75 << 0.0;
        QTest::newRow("eight in the middle") << 8 << 3.761636 << 0.0;
        QTest::newRow("second row 9") << 9 << 3.255818 << -0.2907;
        QTest::newRow("back row first 6") << 6 << 4.773272 << -1.1628;
        QTest::newRow("back row last 15") << 15 << 4.773272 << 1.1628;
    }
    void standardRack()
    {
        QFETCH(int, number);
        QFETCH(double, x);
        QFETCH(double, y);
        const auto rack = BilliardsGame::buildStandardRack();
        QCOMPARE(rack.size(), 16);
        QCOMPARE(rack.first().number, 0);
        // The same positions in the world after loading an empty ball list.
        BilliardsTestTable t({});
        const auto ball = t.game->ball(number);
        QVERIFY(ball);
        QVERIFY2(near(ball->position.x(), x) && near(ball->position.y(), y),
                 qPrintable(QStringLiteral("%1,%2").arg(ball->position.x()).arg(ball->position.y())));
        QVERIFY(!ball->pocketed);
    }

    // Five records go in and two balls come out. Numbers 16 and -1 are outside 0 to 15, and the
    // second 3 is a duplicate, so the first one keeps its place at (2, 2). Each skipped record
    // prints one line, which makes three.
    void badBallRecordsAreSkipped()
    {
        QStringList printed;
        // The sink writes to a local list, so the old sink has to be back before the list dies. It
        // is restored ahead of the checks because a failing check returns from the slot at once.
        const auto old = setConsoleSink([&](const QString& line) { printed.append(line); });
        BilliardsTestTable t({ballAt(0, -5, 0), ballAt(16, 0, 0), ballAt(-1, 1, 1), ballAt(3, 2, 2), ballAt(3, 4, 0)});
        setConsoleSink(old);
        QCOMPARE(t.game->balls().size(), 2);
        QCOMPARE(t.at(3), QPointF(2, 2));
        QCOMPARE(printed.size(), 3);
    }

    void pocketedRecordIsInactive()
    {
        BilliardsTestTable t({ballAt(0, -5, 0), ballAt(4, -4.6, 0, true)});
        QVERIFY(t.game->ball(4)->pocketed);
        // A pocketed ball neither blocks nor is struck: the cue ball rolls through its spot.
        t.game->startLocalShot(0, 0.3);
        t.frames(60);
        // The start was -5 and the pocketed ball lies at -4.6, so passing -4.0 proves that the cue
        // ball went through that spot.
        QVERIFY(t.at(0).x() > -4.0);
        QVERIFY(near(t.at(4).x(), -4.6) && near(t.at(4).y(), 0));
        QVERIFY(t.collisions.isEmpty());
    }

    // Steps are 1/60 s long and one update runs at most six. Half a second therefore gives 6, and
    // the empty frame after it still reads 6 because the excess time is dropped, not saved for
    // later. Smaller remainders are kept: two frames of 1/120 s make one step, and the third waits
    // for more time.
    void frameClampAndStepCap_data()
    {
        QTest::addColumn<QList<double>>("frames");
        QTest::addColumn<QList<int>>("stepsAfterEach");
        QTest::newRow("half a second is six steps, no backlog") << QList<double>{0.5, 0.0, 1.0 / 60} << QList<int>{6, 6, 7};
        QTest::newRow("half steps accumulate") << QList<double>{1.0 / 120, 1.0 / 120, 1.0 / 120} << QList<int>{0, 1, 1};
        QTest::newRow("negative frame adds nothing") << QList<double>{-1.0, 1.0 / 60} << QList<int>{0, 1};
        QTest::newRow("exact frames keep pace") << QList<double>{0.1, 1.0 / 30} << QList<int>{6, 8};
    }
    void frameClampAndStepCap()
    {
        QFETCH(QList<double>, frames);
        QFETCH(QList<int>, stepsAfterEach);
        BilliardsTestTable t({});
        for (int i = 0; i < frames.size(); ++i) {
            t.game->update(frames[i]);
            // The counter runs from the table's creation, so each expected value is a running
            // total: 0.1 s gives 6, and a further 1/30 s brings it to 8.
            QCOMPARE(t.game->stepsRun(), qint64(stepsAfterEach[i]));
        }
    }

    // The two modes stop a ball at different speeds. The computer limit lies between 0.05 and
    // 0.07, the online one between 0.024 and 0.05. A speed of 0.05 appears in both modes with
    // opposite results, so sharing one limit would fail a row.
    void stopThreshold_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("stops");
        QTest::newRow("computer below") << false << 0.05 << true;
        QTest::newRow("computer above") << false << 0.07 << false;
        QTest::newRow("online rolls on at 0.05") << true << 0.05 << false;
        QTest::newRow("online below") << true << 0.024 << true;
    }
    void stopThreshold()
    {
        QFETCH(bool, online);
        QFETCH(double, speed);
        QFETCH(bool, stops);
        BilliardsTestTable t({ballAt(0, -5, 0), ballAt(5, 0, 0)},
                             online ? BilliardsPlayMode::online : BilliardsPlayMode::computer);
        t.game->setBallVelocity(5, {speed, 0});
        // A single frame is enough, and it keeps damping from pulling the faster balls down to the
        // limit.
        t.frames(1);
        const QPointF v = t.game->ball(5)->velocity;
        QCOMPARE(v == QPointF(0, 0), stops);
    }

    void straightShotIntoCornerPocket()
    {
        // Ball 1 on the diagonal of the top right pocket, the cue ball behind it on the same line.
        const QPointF pocket(8.92, -4.02);
        const QPointF ball(6.6, -2.0);
        // The unit vector from ball to pocket: (2.32, -2.02) over its length of about 3.08 is
        // roughly (0.75, -0.66). Going back 3 units from the ball puts the cue ball near (4.34,
        // -0.03), so a full hit sends ball 1 straight at the pocket.
        const QPointF u = (pocket - ball) / std::hypot(pocket.x() - ball.x(), pocket.y() - ball.y());
        const QPointF cue = ball - u * 3.0;
        BilliardsTestTable t({ballAt(0, cue.x(), cue.y()), ballAt(1, ball.x(), ball.y()), ballAt(8, -6, 3)});
        t.game->startLocalShot(angleTo(cue, ball), 0.55);
        QCOMPARE(t.shots, 1);
        QVERIFY(t.runUntilJudged());
        QVERIFY(t.game->ball(1)->pocketed);
        QVERIFY(!t.game->ball(0)->pocketed);
        QCOMPARE(t.pockets, 1);
        QCOMPARE(t.game->localState().pocketedNumbers, QList<int>{1});
        QVERIFY(!t.collisions.isEmpty());
    }

    void fullPowerBreakSettles()
    {
        BilliardsTestTable t({});
        t.game->startLocalShot(0, 1.0);
        // The cue ball leaves at about 19.2 units per second.
        t.frames(1);
        // The allowance of 0.3 covers the damping of the first step.
        QVERIFY(near(t.game->ball(0)->velocity.x(), 19.2, 0.3));
        QVERIFY(t.runUntilJudged(20));
        // Twenty seconds are 1200 steps. Staying below that shows that the shot ended because the
        // balls came to rest, not because time ran out.
        QVERIFY(t.game->stepsRun() < 20 * 60);
        for (const auto& b : t.game->balls()) {
            if (b.pocketed)
                continue;
            QCOMPARE(b.velocity, QPointF(0, 0));
            // Everything left on the table is inside the cushions.
            QVERIFY2(std::abs(b.position.x()) < 8.9 && std::abs(b.position.y()) < 4.0, qPrintable(QString::number(b.number)));
        }
        QVERIFY(t.game->localState().phase != QStringLiteral("simulating"));
        QVERIFY(!t.collisions.isEmpty());
        QVERIFY(!t.cushions.isEmpty());
    }

    // The ball heads for the rail on the negative y side, so a positive y speed afterwards means
    // it has turned back. The x check guards against sideways drift from a square hit.
    void ballBouncesOffRail()
    {
        BilliardsTestTable t({ballAt(0, -6, 0), ballAt(5, 4.0, 0)});
        t.game->setBallVelocity(5, {0, -5});
        t.frames(60);
        const auto b = t.game->ball(5);
        QVERIFY(b->velocity.y() > 0);
        QVERIFY(b->position.y() > -3.72 && b->position.y() < 0);
        // Restitution near 0.94, less the cloth's damping over the second.
        const double speedNow = std::hypot(b->velocity.x(), b->velocity.y());
        QVERIFY2(speedNow > 2.5 && speedNow < 4.5, qPrintable(QString::number(speedNow)));
        QVERIFY(std::abs(b->position.x() - 4.0) < 0.05);
        // One touch makes one sound. By the rail formula in the throttle rows, an impact at 2.7
        // gives (2.7 - 0.32) / 5.68, about 0.42, near the middle of the range checked next.
        QCOMPARE(t.cushions.size(), 1);
        // Damping brings 5 units per second down to about 2.7 over the 3.7 units to the cushion.
        QVERIFY2(t.cushions[0] > 0.3 && t.cushions[0] < 0.55, qPrintable(QString::number(t.cushions[0])));
    }

    // A touch concerns two balls but must be heard once. At 2.1 units per second the ball formula
    // gives (2.1 - 0.18) / 6.82, about 0.28, inside the range checked below.
    void pairSoundsOnceForBothSides()
    {
        BilliardsTestTable t({ballAt(0, -2, 0), ballAt(2, 0, 0)});
        t.game->setBallVelocity(0, {3, 0});
        t.frames(40);
        QCOMPARE(t.collisions.size(), 1);
        // About 2.1 units per second left after 1.43 units of rolling.
        QVERIFY2(t.collisions[0] > 0.2 && t.collisions[0] < 0.36, qPrintable(QString::number(t.collisions[0])));
        QVERIFY(t.game->ball(2)->velocity.x() > 1.0 || t.at(2).x() > 1.0);
    }

    // Loudness rises in a straight line from 0 at the lowest audible speed to 1 at full speed:
    // 0.18 to 7 for balls, 0.32 to 6 for rails. A ball at 3 gives 2.82 / 6.82, about 0.41, and 12
    // is capped at 1. The quiet gap is 35 ms for balls and 65 ms for rails, and a second touch at
    // exactly that gap sounds again.
    void impactSoundThrottle_data()
    {
        QTest::addColumn<bool>("rail");
        QTest::addColumn<double>("speed");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("sounds");
        QTest::addColumn<double>("firstIntensity");
        QTest::newRow("ball twice inside 35 ms") << false << 3.0 << 30 << 1 << (3 - 0.18) / 6.82;
        QTest::newRow("ball twice after 35 ms") << false << 3.0 << 35 << 2 << (3 - 0.18) / 6.82;
        QTest::newRow("ball too slow") << false << 0.17 << 100 << 0 << 0.0;
        QTest::newRow("ball at full") << false << 7.0 << 100 << 2 << 1.0;
        QTest::newRow("ball beyond full") << false << 12.0 << 100 << 2 << 1.0;
        QTest::newRow("rail twice inside 65 ms") << true << 2.0 << 60 << 1 << (2 - 0.32) / 5.68;
        QTest::newRow("rail twice after 65 ms") << true << 2.0 << 65 << 2 << (2 - 0.32) / 5.68;
        QTest::newRow("rail too slow") << true << 0.31 << 100 << 0 << 0.0;
        QTest::newRow("rail at full") << true << 6.0 << 100 << 2 << 1.0;
    }
    void impactSoundThrottle()
    {
        QFETCH(bool, rail);
        QFETCH(double, speed);
        QFETCH(int, gapMs);
        QFETCH(int, sounds);
        QFETCH(double, firstIntensity);
        // Balls far apart, so only the direct calls make sounds; ball 2 at rest, so the pair's
        // speed is ball 1's.
        BilliardsTestTable t({ballAt(0, -6, 0), ballAt(1, 0, 0), ballAt(2, 5, 0)});
        t.game->setBallVelocity(1, {0, speed});
        const auto contact = [&] {
            if (rail)
                t.game->registerContact(1, BilliardsGame::ContactKind::rail, -1);
            else
                t.game->registerContact(2, BilliardsGame::ContactKind::ball, 1);
        };
        contact();
        // Only the clock moves and no frame is run, so the ball has the same speed at both
        // touches. The clock counts microseconds, so 35 ms adds 35000.
        t.clockMicros += qint64(gapMs) * 1000;
        contact();
        const QList<double>& heard = rail ? t.cushions : t.collisions;
        QCOMPARE(heard.size(), sounds);
        if (sounds > 0)
            QVERIFY(near(heard[0], firstIntensity));
        QVERIFY((rail ? t.collisions : t.cushions).isEmpty());
    }

    // The side pocket sits at (0, -4.13), so y = -3.63 is 0.5 away and falls in, while y = -3.53
    // is 0.6 away and stays up.
    void potDistance_data()
    {
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<bool>("potted");
        QTest::addColumn<int>("pocketId");
        QTest::newRow("0.5 from the side pocket") << QPointF(0, -3.63) << true << 1;
        QTest::newRow("0.6 from the side pocket") << QPointF(0, -3.53) << false << -1;
        // Off the table beyond the rails: into the nearest pocket.
        QTest::newRow("beyond the bottom rail") << QPointF(5, 4.5) << true << 5;
        QTest::newRow("beyond the left rail") << QPointF(-9.4, -1) << true << 0;
    }
    void potDistance()
    {
        QFETCH(QPointF, position);
        QFETCH(bool, potted);
        QFETCH(int, pocketId);
        BilliardsTestTable t({ballAt(0, -5, 0), ballAt(3, position.x(), position.y())});
        t.frames(1);
        QVERIFY(!t.game->ball(3)->pocketed); // no shot is running
        // Pots count only during a shot, so one has to start. The angle of pi sends the cue ball
        // away along negative x at low power, leaving ball 3 to be judged by its position alone.
        t.game->startLocalShot(M_PI, 0.2);
        t.frames(1);
        QCOMPARE(t.game->ball(3)->pocketed, potted);
        const auto snapshot = t.game->captureLocalSnapshot();
        if (potted) {
            QCOMPARE(snapshot.pocketedThisShot, (QList<BilliardsPocketedBallSnapshot>{{3, pocketId}}));
            QCOMPARE(t.pockets, 1);
            QCOMPARE(t.game->localState().pocketedNumbers, QList<int>{3});
        } else {
            QVERIFY(snapshot.pocketedThisShot.isEmpty());
        }
    }

    // The table must fit in both directions, so the tighter one decides. The wide view is limited
    // by its height, 400 * 0.094 = 37.6, and the tall one by its width, 400 * 0.047 = 18.8. An
    // empty view gives 0.
    void cameraZoom_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("zoom");
        QTest::newRow("wide") << QSizeF(1000, 400) << 37.6;
        QTest::newRow("tall") << QSizeF(400, 1000) << 18.8;
        QTest::newRow("empty") << QSizeF(0, 0) << 0.0;
    }
    void cameraZoom()
    {
        QFETCH(QSizeF, size);
        QFETCH(double, zoom);
        QVERIFY(near(BilliardsGame::zoomFor(size, BilliardsTableConfig::defaultTable()), zoom));
    }
};

QTEST_GUILESS_MAIN(TestBilliardsPhysics)
#include "tst_billiards_physics.moc"
