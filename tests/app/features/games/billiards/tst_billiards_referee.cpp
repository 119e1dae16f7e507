// The computer game's referee over the facts of one shot, the resume snapshot, and the computer
// player's shot choice at its three levels.

#include "billiards_test_table.h"

#include <QtTest/QtTest>

#include <cmath>

// Rows name only the facts they set; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using G = BilliardsGame;

// A ball that drops during the shot, with the pocket it drops into. Number 0 is the cue ball, so a
// foul pot is written the same way as a fair one.
struct Pot {
    int number;
    int pocketId;
};

// The input half of a judge row. snapshotFor turns it into a resume snapshot. Rows use designated
// initializers, which C++ requires in declaration order, so moving a field here breaks the rows
// that name it. With the defaults alone the human shoots on an open table and hits nothing.
struct ShotFacts {
    // Before the shot.
    bool humanTurn = true;
    // Empty means that no group is assigned yet; opt turns it into an unset optional in the
    // snapshot.
    QString humanGroup;
    QString computerGroup;
    // Minus one stands for no nomination, because 0 is a usable pocket id, as the rows that pot
    // into pocket 0 show.
    int nominated = -1;
    bool breakPending = false;
    QList<int> pocketedBefore;
    // During the shot.
    int firstHit = -1;
    // Becomes a set in the snapshot, so a ball listed twice counts once towards the rail contacts
    // of a break.
    QList<int> railTouched;
    bool railAfterContact = false;
    // Listed in the order of dropping, which matters: on an open table the earliest ball with a
    // group decides who plays what.
    QList<Pot> potted;
};

// The expected half of a judge row, compared with the game state after judging. Rows fill it by
// position, so a new field belongs at the end, or the values in the rows shift. An empty string
// stands for an unset optional in the state.
struct Verdict {
    QString foul; // the last foul, or the end reason once finished
    QString phase;
    bool humanTurn = true;
    QString humanGroup;
    QString computerGroup;
    bool ballInHand = false;
    QString winner;
    // Whether a delayed task is pending after the judgement. In the rows where the game goes on it
    // is the opposite of humanTurn; in the finished rows it is false.
    bool computerScheduled = false;
};

// Lets rows write an empty string for "not set". judge goes the other way with
// value_or(QString()), so both sides compare as plain strings.
std::optional<QString> opt(const QString& s)
{
    return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}

// Every ball at rest on a grid well away from the pockets and the cue ball's spot.
QPointF gridSpot(int number)
{
    // Six columns 1.3 apart and rows 1.6 apart; the integer division picks the row. Ball 7 has
    // column 1 and row 1 and lies at (-2.3, -0.4); ball 15 has column 3 and row 2 and lies at
    // (0.3, 1.2). The spacing exceeds the 0.57 of two default radii, so no two balls touch.
    return {-3.6 + (number % 6) * 1.3, -2.0 + (number / 6) * 1.6};
}

// Builds a shot that is still in progress although nothing moves, with its facts already recorded.
// A game resumed from it has only the judging left, so each rule is tested without having to play
// a real shot that produces those facts.
BilliardsLocalSnapshot snapshotFor(const ShotFacts& f)
{
    BilliardsLocalSnapshot s;
    // Joins the balls that were down before the shot with those it pots, since both must be off
    // the table when the referee looks.
    QList<int> pocketed = f.pocketedBefore;
    for (const Pot& p : f.potted)
        pocketed.append(p.number);
    for (int n = 0; n <= 15; ++n) {
        const QPointF at = gridSpot(n);
        // The two zeros are the velocities. A moving ball could hit others or drop, and so add
        // facts that the row doesn't list.
        s.snapshotBalls.append({n, at.x(), at.y(), 0, 0, pocketed.contains(n)});
    }
    // Walking the numbers again, rather than copying the list, gives an ascending list without
    // duplicates. It contains 0 when the cue ball is potted, and judge later checks that 0 has
    // gone.
    for (int n = 0; n <= 15; ++n) {
        if (pocketed.contains(n))
            s.snapshotState.pocketedNumbers.append(n);
    }
    s.snapshotState.humanTurn = f.humanTurn;
    // The phase, shotInProgress and the recorded facts have to agree, as they do in the middle of
    // a real shot.
    s.snapshotState.phase = QStringLiteral("simulating");
    s.snapshotState.humanGroup = opt(f.humanGroup);
    s.snapshotState.computerGroup = opt(f.computerGroup);
    if (f.nominated >= 0)
        s.snapshotState.nominatedPocket = f.nominated;
    s.shotInProgress = true;
    s.breakPending = f.breakPending;
    // Left unset for -1, which is how the snapshot says that the cue ball has touched no ball.
    if (f.firstHit >= 0)
        s.firstHitNumber = f.firstHit;
    s.railAfterContact = f.railAfterContact;
    s.railTouchedNumbers = std::set<int>(f.railTouched.begin(), f.railTouched.end());
    // Keeps the order of the row, on which the choice of groups depends.
    for (const Pot& p : f.potted)
        s.pocketedThisShot.append({p.number, p.pocketId});
    // Holds just the earlier pots, apart from those of this shot. The referee needs the
    // difference: with 1 to 6 down before and 7 and 8 dropping together, the group was not yet
    // cleared when the shot began, so the 8 is early.
    s.pocketedBeforeShot = std::set<int>(f.pocketedBefore.begin(), f.pocketedBefore.end());
    return s;
}

// Both ends are included: range(1, 7) gives the seven solids and range(9, 15) the seven stripes.
// If from is greater than to, the list is empty.
QList<int> range(int from, int to)
{
    QList<int> out;
    for (int n = from; n <= to; ++n)
        out.append(n);
    return out;
}

// A random source that always draws the same value.
class FixedRandom : public BilliardsRandomSource {
public:
    explicit FixedRandom(double value) : m_value(value) {}
    // Scales the fixed value to the bound and caps it, so that a value of 1.0 can't return the
    // bound itself. With 0.5 and a bound of 6 the result is 3.
    int nextInt(int bound) override { return std::min(bound - 1, int(m_value * bound)); }
    double nextDouble() override { return m_value; }

private:
    double m_value;
};

// Takes the snapshot by value and moves that copy into the options, so the caller can go on
// comparing against its own snapshot after the game has started.
BilliardsGameOptions withResume(BilliardsLocalSnapshot snapshot, BilliardsAiDifficulty level = BilliardsAiDifficulty::medium)
{
    BilliardsGameOptions o;
    o.difficulty = level;
    o.resumeSnapshot = std::move(snapshot);
    return o;
}

// The computer to play on a table of the given balls, resumed between shots.
BilliardsLocalSnapshot computerToPlay(const QList<BilliardsBallModel>& balls, const QString& computerGroup = {},
                                      bool ballInHand = false)
{
    BilliardsLocalSnapshot s;
    s.snapshotBalls = balls;
    s.snapshotState.humanTurn = false;
    // The phase and the flag are set together here. cuePlacement later sets the flag alone, to
    // show that the flag is enough to allow placing.
    s.snapshotState.phase = ballInHand ? QStringLiteral("ballInHand") : QStringLiteral("aiming");
    s.snapshotState.ballInHand = ballInHand;
    s.snapshotState.computerGroup = opt(computerGroup);
    // The groups come in pairs: if the computer has solids the human gets stripes, and the other
    // way round. With no group given both stay unset and the table is open.
    if (!computerGroup.isEmpty())
        s.snapshotState.humanGroup = computerGroup == QStringLiteral("solid") ? QStringLiteral("stripe") : QStringLiteral("solid");
    // The next shot is judged as an ordinary one, even when the balls given are a full standard
    // rack.
    s.breakPending = false;
    return s;
}

} // namespace

// Lets Qt Test store the two structs as column types. The macro specializes a Qt template and so
// must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(ShotFacts)
Q_DECLARE_METATYPE(Verdict)

class TestBilliardsReferee : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this first and then runs judge once for each row. A Verdict reads, in order:
    // foul or end reason, phase, human's turn, human's group, computer's group, ball in hand,
    // winner, computer scheduled.
    void judge_data()
    {
        QTest::addColumn<ShotFacts>("facts");
        QTest::addColumn<Verdict>("verdict");
        const QString solid = QStringLiteral("solid");
        const QString stripe = QStringLiteral("stripe");
        const QString aiming = QStringLiteral("aiming");
        const QString inHand = QStringLiteral("ballInHand");

        // Ball 3 touching a rail doesn't help, as the cue ball hit nothing. The foul gives the
        // other side the turn with ball in hand.
        QTest::newRow("no ball hit") << ShotFacts{.railTouched = {3}}
                                     << Verdict{G::foulNoBallHit, inHand, false, {}, {}, true, {}, true};
        QTest::newRow("break with three balls on the rails")
            << ShotFacts{.breakPending = true, .firstHit = 1, .railTouched = {1, 2, 3}, .railAfterContact = true}
            << Verdict{G::foulIllegalBreak, inHand, false, {}, {}, true, {}, true};
        QTest::newRow("break with four balls on the rails passes the turn")
            << ShotFacts{.breakPending = true, .firstHit = 1, .railTouched = {1, 2, 3, 9}, .railAfterContact = true}
            << Verdict{{}, aiming, false, {}, {}, false, {}, true};
        // No rail contacts are listed, so the pot alone makes the break legal. It assigns no
        // group, and the turn passes even though a ball dropped.
        QTest::newRow("break that pots a solid keeps the table open")
            << ShotFacts{.breakPending = true, .firstHit = 1, .potted = {{3, 0}}}
            << Verdict{{}, aiming, false, {}, {}, false, {}, true};
        // Stripe 9 drops, but the foul comes first: no group is assigned and the turn is lost.
        QTest::newRow("open table, the 8 first")
            << ShotFacts{.firstHit = 8, .railAfterContact = true, .potted = {{9, 1}}}
            << Verdict{G::foulEightFirstOnOpenTable, inHand, false, {}, {}, true, {}, true};
        QTest::newRow("open table, a stripe potted fairly takes stripes")
            << ShotFacts{.firstHit = 9, .potted = {{9, 1}}} << Verdict{{}, aiming, true, stripe, solid, false, {}, false};
        // The computer hits stripe 12 first, yet gets solids because ball 4 leads the list of
        // pots. Neither the first contact nor the later stripe changes that.
        QTest::newRow("open table, the first grouped pot decides")
            << ShotFacts{.humanTurn = false, .firstHit = 12, .potted = {{4, 3}, {12, 1}}}
            << Verdict{{}, aiming, false, stripe, solid, false, {}, true};
        QTest::newRow("wrong group first")
            << ShotFacts{.humanGroup = solid, .computerGroup = stripe, .firstHit = 9, .railAfterContact = true}
            << Verdict{G::foulWrongGroup, inHand, false, solid, stripe, true, {}, true};
        QTest::newRow("no rail after contact")
            << ShotFacts{.humanGroup = solid, .computerGroup = stripe, .firstHit = 2}
            << Verdict{G::foulNoRail, inHand, false, solid, stripe, true, {}, true};
        // railAfterContact stays false and there is still no foul, because a potted ball, even the
        // opponent's, meets the rail rule.
        QTest::newRow("opponent's ball only: fair, the turn passes")
            << ShotFacts{.humanGroup = solid, .computerGroup = stripe, .firstHit = 2, .potted = {{9, 1}}}
            << Verdict{{}, aiming, false, solid, stripe, false, {}, true};
        QTest::newRow("own ball and the cue ball")
            << ShotFacts{.humanGroup = solid, .computerGroup = stripe, .firstHit = 2, .potted = {{2, 0}, {0, 3}}}
            << Verdict{G::foulCueBallPotted, inHand, false, solid, stripe, true, {}, true};
        QTest::newRow("the cue ball overrides a wrong group")
            << ShotFacts{.humanGroup = solid, .computerGroup = stripe, .firstHit = 9, .potted = {{0, 1}}}
            << Verdict{G::foulCueBallPotted, inHand, false, solid, stripe, true, {}, true};
        QTest::newRow("the cue ball overrides no ball hit")
            << ShotFacts{.humanGroup = solid, .computerGroup = stripe, .potted = {{0, 1}}}
            << Verdict{G::foulCueBallPotted, inHand, false, solid, stripe, true, {}, true};
        // Ball 9 is also of the wrong group, but once the shooter's own group is cleared the more
        // specific foul is reported.
        QTest::newRow("group cleared, must hit the 8")
            << ShotFacts{.humanGroup = solid, .computerGroup = stripe, .pocketedBefore = range(1, 7), .firstHit = 9,
                         .railAfterContact = true}
            << Verdict{G::foulMustHitEight, inHand, false, solid, stripe, true, {}, true};
        QTest::newRow("computer keeps the turn with its own ball")
            << ShotFacts{.humanTurn = false, .humanGroup = solid, .computerGroup = stripe, .firstHit = 10,
                         .potted = {{10, 4}}}
            << Verdict{{}, aiming, false, solid, stripe, false, {}, true};
        // All stripes are down, so it is the computer that comes to the table needing a pocket for
        // the 8. Its task is pending in this phase as well.
        QTest::newRow("the next shooter must nominate a pocket")
            << ShotFacts{.humanGroup = solid, .computerGroup = stripe, .pocketedBefore = range(9, 15), .firstHit = 2,
                         .railAfterContact = true}
            << Verdict{{}, QStringLiteral("nominatePocket"), false, solid, stripe, false, {}, true};
        // Balls 1 to 6 were down and 7 drops now. The shooter keeps the turn but must name a
        // pocket before the next shot.
        QTest::newRow("the shooter clears the group and must nominate")
            << ShotFacts{.humanGroup = solid, .computerGroup = stripe, .pocketedBefore = range(1, 6), .firstHit = 7,
                         .potted = {{7, 2}}}
            << Verdict{{}, QStringLiteral("nominatePocket"), true, solid, stripe, false, {}, false};
        // lastFoul carries the end reason even for a win. In the finished rows the turn stays with
        // the shooter, so humanTurn says who shot and not who won.
        QTest::newRow("the 8 in the nominated pocket wins")
            << ShotFacts{.humanGroup = solid, .computerGroup = stripe, .nominated = 2, .pocketedBefore = range(1, 7),
                         .firstHit = 8, .potted = {{8, 2}}}
            << Verdict{QStringLiteral("eight-ball-pocketed"), QStringLiteral("finished"), true, solid, stripe, false,
                       QStringLiteral("human"), false};
        QTest::newRow("the 8 in another pocket loses")
            << ShotFacts{.humanGroup = solid, .computerGroup = stripe, .nominated = 2, .pocketedBefore = range(1, 7),
                         .firstHit = 8, .potted = {{8, 3}}}
            << Verdict{QStringLiteral("wrong-eight-pocket"), QStringLiteral("finished"), true, solid, stripe, false,
                       QStringLiteral("computer"), false};
        // The computer shoots at the 8 with its group cleared but nominates nothing, so no pocket
        // can count as the right one and the human wins.
        QTest::newRow("the 8 with no pocket nominated loses")
            << ShotFacts{.humanTurn = false, .humanGroup = solid, .computerGroup = stripe,
                         .pocketedBefore = range(9, 15), .firstHit = 8, .potted = {{8, 3}}}
            << Verdict{QStringLiteral("wrong-eight-pocket"), QStringLiteral("finished"), false, solid, stripe, false,
                       QStringLiteral("human"), false};
        // The pocket is right, but the cue ball drops too. The foul turns the win into a loss, and
        // its name is reported as the reason.
        QTest::newRow("the 8 in the nominated pocket with the cue ball loses")
            << ShotFacts{.humanGroup = solid, .computerGroup = stripe, .nominated = 2, .pocketedBefore = range(1, 7),
                         .firstHit = 8, .potted = {{8, 2}, {0, 4}}}
            << Verdict{G::foulCueBallPotted, QStringLiteral("finished"), true, solid, stripe, false,
                       QStringLiteral("computer"), false};
        QTest::newRow("the 8 early, though the last group ball dropped too")
            << ShotFacts{.humanGroup = solid, .computerGroup = stripe, .nominated = 2, .pocketedBefore = range(1, 6),
                         .firstHit = 7, .potted = {{7, 0}, {8, 2}}}
            << Verdict{QStringLiteral("eight-ball-early"), QStringLiteral("finished"), true, solid, stripe, false,
                       QStringLiteral("computer"), false};
        QTest::newRow("the 8 on an open table")
            << ShotFacts{.humanTurn = false, .firstHit = 3, .potted = {{8, 1}}}
            << Verdict{QStringLiteral("eight-ball-early"), QStringLiteral("finished"), false, {}, {}, false,
                       QStringLiteral("human"), false};
        // The re-rack also cancels the potted cue ball: there is no foul, no ball in hand and no
        // change of turn.
        QTest::newRow("the 8 on the break re-racks for the same breaker")
            << ShotFacts{.breakPending = true, .firstHit = 1, .potted = {{8, 2}, {0, 5}}}
            << Verdict{{}, QStringLiteral("break"), true, {}, {}, false, {}, false};
        QTest::newRow("the computer breaks again after the 8 on its break")
            << ShotFacts{.humanTurn = false, .breakPending = true, .firstHit = 1, .potted = {{3, 1}, {8, 2}}}
            << Verdict{{}, QStringLiteral("break"), false, {}, {}, false, {}, true};
    }
    // Resumes the prepared shot, lets the game judge it and compares the outcome with the row. The
    // first block checks the state and applies to each row; the rest checks the table and applies
    // to games that go on.
    void judge()
    {
        QFETCH(ShotFacts, facts);
        QFETCH(Verdict, verdict);
        const auto snapshot = snapshotFor(facts);
        BilliardsTestTable t(snapshot.snapshotBalls, BilliardsPlayMode::computer, withResume(snapshot));
        // Shows that the resumed game really regards the shot as running. Otherwise the
        // comparisons below could pass or fail on a state that was never judged.
        QVERIFY(t.game->localShotActive());
        QVERIFY(t.runUntilJudged(2));
        const BilliardsLocalState& s = t.game->localState();
        QCOMPARE(s.lastFoul.value_or(QString()), verdict.foul);
        QCOMPARE(s.phase, verdict.phase);
        QCOMPARE(s.humanTurn, verdict.humanTurn);
        QCOMPARE(s.humanGroup.value_or(QString()), verdict.humanGroup);
        QCOMPARE(s.computerGroup.value_or(QString()), verdict.computerGroup);
        QCOMPARE(s.ballInHand, verdict.ballInHand);
        QCOMPARE(s.winner.value_or(QString()), verdict.winner);
        // Counts waiting tasks rather than running them, so the state is still the one the referee
        // left and not one after the computer's reply.
        QCOMPARE(t.pendingTasks() > 0, verdict.computerScheduled);
        // The end of the game must be reported exactly once if there is a winner, and not at all
        // otherwise.
        QCOMPARE(t.finishes, verdict.winner.isEmpty() ? 0 : 1);
        if (!verdict.winner.isEmpty())
            return;
        // No row that goes on starts with a nomination, so judging must not create one, not even
        // when the next phase asks for a pocket.
        QVERIFY(!s.nominatedPocket);
        // True in the two re-rack rows and false in the others, including those where a break was
        // just judged, legal or not.
        QCOMPARE(t.game->breakPending(), verdict.phase == QStringLiteral("break"));
        // The listed pots match the table, and a potted cue ball is back on its spot.
        QCOMPARE(s.pocketedNumbers.contains(0), false);
        for (const auto& b : t.game->balls())
            QCOMPARE(s.pocketedNumbers.contains(b.number), b.pocketed);
        const auto cue = t.game->ball(0);
        // Taken from the facts of the row, because the state no longer shows that the cue ball
        // fell: it is back on the table by now.
        const bool cuePotted = std::any_of(facts.potted.begin(), facts.potted.end(), [](const Pot& p) { return p.number == 0; });
        // Comes before the cue ball check because one re-rack row pots the cue ball as well. There
        // the whole table has to match a fresh rack, with each ball back in play.
        if (verdict.phase == QStringLiteral("break")) {
            const auto rack = BilliardsGame::buildStandardRack();
            for (const auto& model : rack) {
                const auto b = t.game->ball(model.number);
                QVERIFY(!b->pocketed);
                QVERIFY(std::abs(b->position.x() - model.x) < 1e-4 && std::abs(b->position.y() - model.y) < 1e-4);
            }
        } else if (cuePotted) {
            // The cue ball's spot is (-5.15, 0), so adding 5.15 to its x has to give about zero.
            QVERIFY(std::abs(cue->position.x() + 5.15) < 1e-4 && std::abs(cue->position.y()) < 1e-4);
        }
    }

    void eachShotIsJudgedOnce()
    {
        // The human pots a stripe on an open table and so keeps the turn. No computer task can
        // interfere, and the human may shoot again below.
        const auto snapshot = snapshotFor(ShotFacts{.firstHit = 9, .potted = {{9, 1}}});
        BilliardsTestTable t(snapshot.snapshotBalls, BilliardsPlayMode::computer, withResume(snapshot));
        QVERIFY(t.runUntilJudged(2));
        // The number of states reported so far. It must not grow during 120 idle frames, which a
        // second judgement of the same shot would cause.
        const int judged = t.states.size();
        t.frames(120);
        QCOMPARE(t.states.size(), judged);
        // A shot start while one runs is ignored.
        t.game->startLocalShot(0, 0.5);
        t.game->startLocalShot(M_PI, 0.5);
        // Two starts give one shot. The resumed shot isn't counted either, since it was under way
        // before this table existed.
        QCOMPARE(t.shots, 1);
    }

    // Saves a full-power shot in mid-flight, resumes it on a second table and plays it to the end
    // there.
    void snapshotResumesAMovingShot()
    {
        BilliardsTestTable first({});
        first.game->startLocalShot(0, 1.0);
        first.frames(30);
        const auto snapshot = first.game->captureLocalSnapshot();
        QVERIFY(snapshot.shotInProgress);
        // Being set proves that the cue ball has already hit something, so the snapshot carries
        // facts of the shot and not just positions.
        QVERIFY(snapshot.firstHitNumber);
        QCOMPARE(snapshot.snapshotBalls.size(), 16);
        QVERIFY(std::any_of(snapshot.snapshotBalls.begin(), snapshot.snapshotBalls.end(),
                            [](const BilliardsBallModel& b) { return std::hypot(b.vx, b.vy) > 1; }));

        BilliardsTestTable resumed(snapshot.snapshotBalls, BilliardsPlayMode::computer, withResume(snapshot));
        QVERIFY(resumed.game->localShotActive());
        QCOMPARE(resumed.game->localState(), snapshot.snapshotState);
        // Capturing again before any frame runs must give back an equal snapshot. A field that
        // resuming forgets or alters shows up here.
        QCOMPARE(resumed.game->captureLocalSnapshot(), snapshot);
        QVERIFY(resumed.runUntilJudged(20));
        // Where the balls end up isn't fixed by this test, so it only asks that the shot was
        // judged and the game moved on.
        QVERIFY(resumed.game->localState().phase != QStringLiteral("simulating"));
    }

    // A snapshot holds no timer. Resuming on the computer's turn therefore has to schedule a new
    // task with the full delay, and running that task takes the shot.
    void resumeOnTheComputersTurnWaitsAfresh()
    {
        const auto snapshot = computerToPlay(BilliardsGame::buildStandardRack());
        BilliardsTestTable t(snapshot.snapshotBalls, BilliardsPlayMode::computer, withResume(snapshot));
        QCOMPARE(t.pendingTasks(), 1);
        QCOMPARE(t.tasks.first()->delayMs, 850);
        QCOMPARE(t.runTasks(), 1);
        QVERIFY(t.game->localShotActive());
        QCOMPARE(t.shots, 1);
    }

    void removedEngineIgnoresItsTimer()
    {
        const auto snapshot = computerToPlay(BilliardsGame::buildStandardRack());
        BilliardsTestTable t(snapshot.snapshotBalls, BilliardsPlayMode::computer, withResume(snapshot));
        QCOMPARE(t.pendingTasks(), 1);
        t.game->remove();
        // The cancelled task no longer counts as pending but is still in the tasks list, which is
        // why it can be run by hand below.
        QCOMPARE(t.pendingTasks(), 0);
        // Even a timer that fires regardless finds the engine gone.
        t.tasks.first()->run();
        QCOMPARE(t.shots, 0);
        QVERIFY(!t.game->localShotActive());
    }

    // Each row after the first changes one condition, so a wrong count points to the condition
    // that was ignored.
    void resumeSchedulesOnlyTheComputersOpenTurn_data()
    {
        QTest::addColumn<bool>("humanTurn");
        QTest::addColumn<bool>("won");
        QTest::addColumn<bool>("shotRunning");
        QTest::addColumn<int>("scheduled");
        QTest::newRow("computer to play") << false << false << false << 1;
        QTest::newRow("human to play") << true << false << false << 0;
        QTest::newRow("game won") << false << true << false << 0;
        QTest::newRow("computer's shot still running") << false << false << true << 0;
    }
    void resumeSchedulesOnlyTheComputersOpenTurn()
    {
        QFETCH(bool, humanTurn);
        QFETCH(bool, won);
        QFETCH(bool, shotRunning);
        QFETCH(int, scheduled);
        auto snapshot = computerToPlay(BilliardsGame::buildStandardRack());
        snapshot.snapshotState.humanTurn = humanTurn;
        if (won)
            snapshot.snapshotState.winner = QStringLiteral("human");
        // The phase is still "aiming" in this snapshot, so the flag alone must keep the computer
        // from being scheduled while its shot runs.
        snapshot.shotInProgress = shotRunning;
        BilliardsTestTable t(snapshot.snapshotBalls, BilliardsPlayMode::computer, withResume(snapshot));
        QCOMPARE(t.pendingTasks(), scheduled);
    }

    void humanInput()
    {
        BilliardsTestTable t({});
        // A pull of 8.8 units behind the cue ball is full power, not double.
        t.game->onDragStart({-5.15 - 8.8, 0});
        QVERIFY(t.game->isAiming());
        QCOMPARE(t.game->aimPower(), 1.0);
        // The pull goes to the left and the shot to the right, at angle 0: the cue ball leaves in
        // the direction opposite to the pull.
        QCOMPARE(t.game->aimAngle(), 0.0);
        // Within 0.01 of the centre the aim stays.
        t.game->onDragUpdate({-5.15 + 0.005, 0});
        QCOMPARE(t.game->aimPower(), 1.0);
        // A pull of 0.2 is too weak: nothing is shot and the power resets.
        t.game->onDragUpdate({-5.15, 0.2});
        // If 8.8 would be double power, 4.4 is full, and a pull of 0.2 gives 0.2 / 4.4, about
        // 0.045.
        QVERIFY(t.game->aimPower() < 0.05);
        t.game->onDragEnd();
        QCOMPARE(t.shots, 0);
        QCOMPARE(t.game->aimPower(), 0.0);
        // A real pull shoots, and input is refused while the shot runs.
        t.game->onDragStart({-7.35, 0});
        // Releasing at a distance of 2.2 from the cue ball is half of a full pull, far above the
        // weak limit, so this one counts as a shot.
        t.game->onDragEnd();
        QCOMPARE(t.shots, 1);
        QCOMPARE(t.game->localState().phase, QStringLiteral("simulating"));
        t.game->onDragStart({-7.35, 0});
        QVERIFY(!t.game->isAiming());
    }

    void cuePlacement_data()
    {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<QPointF>("expected");
        // Ball 5 at (0, 0); the cue ball starts at (-5.15, 0).
        QTest::newRow("0.5 from a ball stays put") << QPointF(0.5, 0) << QPointF(-5.15, 0);
        // Two balls of the default radius 0.285 touch at 0.57. The rows at 0.5 and 0.6 lie on
        // either side of that limit.
        QTest::newRow("0.6 from a ball moves") << QPointF(0.6, 0) << QPointF(0.6, 0);
        // Each coordinate is limited on its own: x goes from -20 to -8.4 and y from 9 to 3.5.
        QTest::newRow("beyond the cushion is held inside") << QPointF(-20, 9) << QPointF(-8.4, 3.5);
    }
    void cuePlacement()
    {
        QFETCH(QPointF, pointer);
        QFETCH(QPointF, expected);
        auto snapshot = computerToPlay({ballAt(0, -5.15, 0), ballAt(5, 0, 0), ballAt(8, 5, 2)});
        snapshot.snapshotState.humanTurn = true;
        // Only the flag is set, while the phase stays "aiming"; it is the flag that makes the drag
        // place the cue ball instead of aiming.
        snapshot.snapshotState.ballInHand = true;
        BilliardsTestTable t(snapshot.snapshotBalls, BilliardsPlayMode::computer, withResume(snapshot));
        t.game->onDragStart(pointer);
        // Placing begins even if the pointer is too close to a ball. The cue ball then just
        // doesn't follow.
        QVERIFY(t.game->isPlacingCue());
        const QPointF at = t.at(0);
        QVERIFY2(std::abs(at.x() - expected.x()) < 1e-4 && std::abs(at.y() - expected.y()) < 1e-4,
                 qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
        // Letting go ends the ball in hand, also in the first row, where the cue ball never left
        // its place.
        t.game->onDragEnd();
        QCOMPARE(t.game->localState().phase, QStringLiteral("aiming"));
        QVERIFY(!t.game->localState().ballInHand);
    }

    void nominationBeforeAiming()
    {
        // The group passed is the computer's, so the human has solids. None is on the table, which
        // means the human is on the 8 and owes a nomination.
        auto snapshot = computerToPlay({ballAt(0, -5.15, 0), ballAt(8, 3, 1), ballAt(9, 4, -1)}, QStringLiteral("stripe"));
        snapshot.snapshotState.humanTurn = true;
        BilliardsTestTable t(snapshot.snapshotBalls, BilliardsPlayMode::computer, withResume(snapshot));
        QVERIFY(t.game->needsPocketNomination());
        t.game->onDragStart({-7, 0});
        QVERIFY(!t.game->isAiming());
        // 1.4 from every pocket: nothing; 1.3 from pocket 5: nominated.
        t.game->onTapDown({8.92 - 1.4, 4.02});
        QVERIFY(!t.game->localState().nominatedPocket);
        t.game->onTapDown({8.92 - 1.3, 4.02});
        QCOMPARE(t.game->localState().nominatedPocket, std::optional<int>(5));
        QVERIFY(!t.game->needsPocketNomination());
        // The same drag that was refused above is now accepted, so the missing nomination was the
        // sole obstacle.
        t.game->onDragStart({-7, 0});
        QVERIFY(t.game->isAiming());
    }

    void firstCollisionDistance_data()
    {
        QTest::addColumn<QPointF>("direction");
        QTest::addColumn<double>("distance");
        // Cue ball at (-5, 0), ball 4 at (0, 0), default radius 0.285.
        QTest::newRow("straight at a ball") << QPointF(1, 0) << 5 - 0.57;
        // Cushions are measured from the centre of the cue ball without taking off a radius: 3.95
        // from y = 0, and in the next row 8.85 - 5 = 3.85.
        QTest::newRow("to the far cushion") << QPointF(0, 1) << 3.95;
        QTest::newRow("to the near cushion, at least 0.4") << QPointF(-1, 0) << 3.85;
    }
    void firstCollisionDistance()
    {
        QFETCH(QPointF, direction);
        QFETCH(double, distance);
        BilliardsTestTable t({ballAt(0, -5, 0), ballAt(4, 0, 0)});
        QVERIFY(std::abs(t.game->firstCollisionDistance({-5, 0}, direction) - distance) < 1e-4);
        // From x = 8.7 the cushion at 8.85 is just 0.15 away, so the result is raised to the
        // minimum of 0.4.
        BilliardsTestTable close({ballAt(0, 8.7, 0), ballAt(4, 0, 0)});
        QCOMPARE(close.game->firstCollisionDistance({8.7, 0}, {1, 0}), 0.4);
    }

    // A straight pot into the side pocket: at every level, with several seeds, the computer's aim
    // stays within its noise and the ball drops.
    void computerPotsAStraightShot_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("noise");
        QTest::addColumn<double>("basePower");
        QTest::addColumn<uint>("seed");
        // Several seeds per level, because noise and power are drawn at random and one lucky draw
        // would prove little. The seed is part of the row name, so a failing case can be repeated.
        const QList<uint> seeds{1, 2, 3, 42};
        for (uint seed : seeds) {
            QTest::addRow("easy %u", seed) << 0 << 0.16 << 0.48 << seed;
            QTest::addRow("medium %u", seed) << 1 << 0.045 << 0.64 << seed;
            QTest::addRow("hard %u", seed) << 2 << 0.012 << 0.76 << seed;
        }
    }
    void computerPotsAStraightShot()
    {
        QFETCH(int, level);
        QFETCH(double, noise);
        QFETCH(double, basePower);
        QFETCH(uint, seed);
        // The cue ball and ball 3 share x = 0 with the side pocket, so the ideal shot runs
        // straight towards negative y, at an angle of -M_PI / 2.
        const QList<BilliardsBallModel> balls{ballAt(0, 0, -1.7), ballAt(3, 0, -3.1), ballAt(8, 6, 2.5)};
        const auto snapshot = computerToPlay(balls);
        auto options = withResume(snapshot, BilliardsAiDifficulty(level));
        BilliardsTestTable probe(balls, BilliardsPlayMode::computer, options, std::make_shared<BilliardsRandomSource>(seed));
        // Cancels the turn that resuming scheduled. The probe is asked for its choice directly and
        // never plays it.
        probe.game->remove();
        const auto shot = probe.game->chooseAiShot();
        QCOMPARE(shot.target, 3);
        QCOMPARE(shot.pocketId, std::optional<int>(1));
        QVERIFY(!shot.cushion && !shot.fallback);
        QVERIFY(std::abs(shot.angle - (-M_PI / 2)) <= noise + 1e-9);
        // Power is the base of the level plus a random share of up to 0.18: an easy shot lies
        // between 0.48 and 0.66.
        QVERIFY(shot.power >= basePower && shot.power <= basePower + 0.18);

        // A fresh table with a new source of the same seed, since the probe has already drawn from
        // its own. This one plays the shot through the scheduled task.
        BilliardsTestTable t(balls, BilliardsPlayMode::computer, options, std::make_shared<BilliardsRandomSource>(seed));
        QCOMPARE(t.runTasks(), 1);
        QVERIFY(t.runUntilJudged(15));
        QVERIFY(t.game->ball(3)->pocketed);
        const BilliardsLocalState& s = t.game->localState();
        // The table was open, so potting ball 3 gives the computer solids, and a fair pot keeps
        // its turn.
        QCOMPARE(s.computerGroup, std::optional<QString>(QStringLiteral("solid")));
        QVERIFY(!s.humanTurn);
    }

    // Stripes wall off every direct line; only a bank off the bottom cushion reaches ball 3.
    void hardFindsOneCushionShot_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("cushion");
        QTest::addColumn<double>("powerFrom");
        QTest::newRow("easy") << 0 << false << 0.48;
        QTest::newRow("medium") << 1 << false << 0.64;
        QTest::newRow("hard") << 2 << true << 0.7;
    }
    void hardFindsOneCushionShot()
    {
        QFETCH(int, level);
        QFETCH(bool, cushion);
        QFETCH(double, powerFrom);
        QList<BilliardsBallModel> balls{ballAt(0, -6, 0), ballAt(3, 0, -3.3), ballAt(8, 6, 2)};
        int n = 9;
        // The centres are 0.6 apart and a ball is 0.57 wide, which leaves no room for the cue
        // ball. The direct line from (-6, 0) to (0, -3.3) crosses x = -3 at y = -1.65, between two
        // of these stripes.
        for (double y : {-2.6, -2.0, -1.4, -0.8, -0.2, 0.4})
            balls.append(ballAt(n++, -3, y));
        // With solids assigned, ball 3 is the one legal target on the table: the wall is made of
        // stripes and the 8 has to wait.
        const auto snapshot = computerToPlay(balls, QStringLiteral("solid"));
        BilliardsTestTable t(balls, BilliardsPlayMode::computer, withResume(snapshot, BilliardsAiDifficulty(level)));
        t.game->remove();
        const auto shot = t.game->chooseAiShot();
        QCOMPARE(shot.target, 3);
        QCOMPARE(shot.cushion, cushion);
        // Without a bank shot the computer falls back, so in this layout exactly one of the two
        // flags is set.
        QCOMPARE(shot.fallback, !cushion);
        QVERIFY(shot.power >= powerFrom && shot.power <= powerFrom + 0.18);
        if (cushion) {
            const double line = 3.95 - 1.35 * 0.285;
            QVERIFY(std::abs(std::abs(shot.aimPoint.y()) - line) < 1e-9 || std::abs(std::abs(shot.aimPoint.x()) - (8.85 - 1.35 * 0.285)) < 1e-9);
            QVERIFY(shot.pocketId);
        } else {
            // A fallback aims at the centre of ball 3 at (0, -3.3) and names no pocket, as it
            // doesn't expect to pot anything.
            QVERIFY(std::abs(shot.aimPoint.x()) < 1e-5 && std::abs(shot.aimPoint.y() + 3.3) < 1e-5);
            QVERIFY(!shot.pocketId);
        }
    }

    void hardFallbackIsSoft()
    {
        // The cue ball boxed in by stripes: nothing, not even a bank, is clear.
        QList<BilliardsBallModel> balls{ballAt(0, -6, 0), ballAt(3, 0, -3.3), ballAt(8, 6, 2)};
        int n = 9;
        for (QPointF p : {QPointF(-5.4, 0), QPointF(-6.6, 0), QPointF(-6, 0.6), QPointF(-6, -0.6), QPointF(-5.5, 0.55),
                          QPointF(-5.5, -0.55), QPointF(-6.5, 0.55)})
            balls.append(ballAt(n++, p.x(), p.y()));
        const auto snapshot = computerToPlay(balls, QStringLiteral("solid"));
        BilliardsTestTable t(balls, BilliardsPlayMode::computer, withResume(snapshot, BilliardsAiDifficulty::hard),
                             std::make_shared<FixedRandom>(0.5));
        t.game->remove();
        const auto shot = t.game->chooseAiShot();
        QVERIFY(shot.fallback);
        // The fixed draw of 0.5 takes half of the 0.18 spread, so 0.09 is added to the soft base
        // of 0.32. That is below even the easy level's 0.48 for a direct shot.
        QCOMPARE(shot.power, 0.32 + 0.09);
    }

    void computerNominatesForTheEight()
    {
        // The same straight line as in computerPotsAStraightShot, with the 8 in place of ball 3.
        // The computer has solids and none is left, so the 8 is its target.
        QList<BilliardsBallModel> balls{ballAt(0, 0, -1.7), ballAt(8, 0, -3.1), ballAt(9, 5, 2)};
        const auto snapshot = computerToPlay(balls, QStringLiteral("solid"));
        BilliardsTestTable t(balls, BilliardsPlayMode::computer, withResume(snapshot));
        t.game->remove();
        const auto shot = t.game->chooseAiShot();
        QCOMPARE(shot.target, 8);
        // Choosing a shot at the 8 also writes the nomination into the game state, so chooseAiShot
        // is not a mere query.
        QCOMPARE(t.game->localState().nominatedPocket, std::optional<int>(1));
    }

    void computerPlacesTheCueBall()
    {
        // Every draw lands at (-4.3, 0), where ball 5 sits: after 24 tries the cue ball goes to its spot.
        QList<BilliardsBallModel> balls{ballAt(0, 6, 0), ballAt(5, -4.3, 0.1), ballAt(8, 6, 2)};
        auto snapshot = computerToPlay(balls, {}, true);
        BilliardsTestTable t(balls, BilliardsPlayMode::computer, withResume(snapshot), std::make_shared<FixedRandom>(0.5));
        t.game->placeCueForAi();
        QVERIFY(std::abs(t.at(0).x() + 5.15) < 1e-4 && std::abs(t.at(0).y()) < 1e-4);
        // A free head area takes the first draw.
        BilliardsTestTable free({ballAt(0, 6, 0), ballAt(5, 3, 0), ballAt(8, 6, 2)}, BilliardsPlayMode::computer,
                                withResume(snapshot), std::make_shared<FixedRandom>(0.5));
        free.game->placeCueForAi();
        QVERIFY(std::abs(free.at(0).x() + 4.3) < 1e-4 && std::abs(free.at(0).y()) < 1e-4);
        // Its turn with ball in hand places and shoots at once.
        QCOMPARE(free.runTasks(), 1);
        QVERIFY(!free.game->localState().ballInHand);
        QVERIFY(free.game->localShotActive());
    }
};

// Runs the tests with a core application and no GUI, so no display is needed. The include after it
// brings in the meta-object code that Q_OBJECT needs in a class defined in a source file.
QTEST_GUILESS_MAIN(TestBilliardsReferee)
#include "tst_billiards_referee.moc"
