// The computer game's shot bookkeeping, referee, resume snapshot and computer player.

#include "features/games/billiards/billiards_game.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double vectorLength(QPointF p) { return std::hypot(p.x(), p.y()); }

} // namespace

void BilliardsGame::startLocalShot(double angle, double power)
{
    // A second strike during a running shot is ignored, since it would wipe the records the
    // referee needs for the first.
    if (m_localShotActive || !m_loaded || m_removed)
        return;
    m_localShotActive = true;
    m_firstHitNumber.reset();
    m_railAfterContact = false;
    m_railTouchedNumbers.clear();
    m_pocketedThisShot.clear();
    m_pocketedBeforeShot.clear();
    // The balls already down are noted before the strike, because finishLocalShot judges the
    // shooter by what was left at this moment, not by what is left after the pots.
    for (const Ball& b : m_balls) {
        if (b.pocketed)
            m_pocketedBeforeShot.insert(b.number);
    }
    m_settledSeconds = 0;
    setState(m_state.copyWith(BilliardsLocalState::Changes().withBallInHand(false).withPhase(QStringLiteral("simulating")).withClearFoul()));
    applyCueImpulse(angle, power);
}

void BilliardsGame::updateLocalShot()
{
    if (!m_loaded || m_mode != BilliardsPlayMode::computer || !m_localShotActive)
        return;
    // Pockets are checked first so that a ball that has just dropped no longer counts as moving.
    detectLocalPockets();
    const bool moving = std::any_of(m_balls.begin(), m_balls.end(), [this](const Ball& b) {
        return !b.pocketed && speed(b) >= kComputerStopSpeed;
    });
    // The quiet time has to be unbroken: one ball above the stop speed sets the sum back to zero.
    if (moving)
        m_settledSeconds = 0;
    else
        m_settledSeconds += kStep;
    // The small tolerance makes the 20th quiet step count despite rounding of the sum.
    if (m_settledSeconds + 1e-9 >= kSettleSeconds)
        finishLocalShot();
}

QString BilliardsGame::oppositeGroup(const std::optional<QString>& group)
{
    // No group, or any text other than "solid", gives "solid".
    return group == QStringLiteral("solid") ? QStringLiteral("stripe") : QStringLiteral("solid");
}

// Judges a settled shot in a fixed order: the foul, then an 8 on the break, then an 8 at any other
// time, then groups, turn and next phase. The first two outcomes for the 8 return early, so the
// code after them can assume the 8 was not pocketed in this shot.
void BilliardsGame::finishLocalShot()
{
    m_localShotActive = false;
    // A copy from before the verdict. Turn, groups and nominated pocket are read from it, so later
    // setState calls cannot disturb the reasoning.
    const BilliardsLocalState s = m_state;
    const bool humanShooter = s.humanTurn;
    const std::optional<QString> group = humanShooter ? s.humanGroup : s.computerGroup;

    // Counts the shooter's balls that were up when the shot began, including those potted during
    // it. Sinking the last solid and the 8 in one shot thus leaves remaining at 1, and the 8
    // counts as early.
    int remaining = 0;
    if (group) {
        for (const Ball& b : m_balls) {
            if (billiardsGroupOf(b.number) == group && !m_pocketedBeforeShot.count(b.number))
                ++remaining;
        }
    }
    QList<int> potted;
    for (const auto& p : m_pocketedThisShot)
        potted.append(p.number);
    const bool cuePotted = potted.contains(0);
    std::optional<BilliardsPocketedBallSnapshot> eightPot;
    for (const auto& p : m_pocketedThisShot) {
        if (p.number == 8) {
            eightPot = p;
            break;
        }
    }
    QList<int> objectPotted = potted;
    objectPotted.removeAll(0);

    std::optional<QString> foul;
    // The order of this chain matters: the later branches dereference m_firstHitNumber, and the
    // break is judged by its own rule before any group rule applies.
    if (!m_firstHitNumber) {
        foul = foulNoBallHit;
    } else if (m_breakPending) {
        // A break without a potted object ball needs at least four entries in
        // m_railTouchedNumbers; three are a foul.
        if (objectPotted.isEmpty() && m_railTouchedNumbers.size() < 4)
            foul = foulIllegalBreak;
    } else if (!group) {
        if (*m_firstHitNumber == 8)
            foul = foulEightFirstOnOpenTable;
    } else if (remaining == 0) {
        // With none of the shooter's group left at the start of the shot, only the 8 may be struck
        // first.
        if (*m_firstHitNumber != 8)
            foul = foulMustHitEight;
    } else if (billiardsGroupOf(*m_firstHitNumber) != group) {
        foul = foulWrongGroup;
    }
    // Looked at only when no other foul was found. A potted object ball makes the cushion contact
    // unnecessary.
    if (!foul && !m_railAfterContact && objectPotted.isEmpty() && !cuePotted)
        foul = foulNoRail;
    // A potted cue ball replaces whatever foul was found above, so it is the one reported.
    if (cuePotted)
        foul = foulCueBallPotted;

    if (eightPot && m_breakPending) {
        // The 8 on the break: re-rack and the same player breaks again, whatever else happened.
        resetLocalRack();
        // Starting from the old state keeps the turn with the same player. m_breakPending is left
        // true on this path, so the next shot is judged as a break again.
        BilliardsLocalState next = s;
        next.phase = QStringLiteral("break");
        next.pocketedNumbers = {};
        next.ballInHand = false;
        next.nominatedPocket.reset();
        next.lastFoul.reset();
        setState(next);
        if (!next.humanTurn)
            scheduleAi();
        return;
    }

    if (eightPot) {
        // A win needs all four at once: no foul, a decided group, that group cleared before the
        // shot, and the 8 in the nominated pocket. Potting the cue ball along with the 8 therefore
        // loses.
        const bool shooterWins = !foul && group && remaining == 0 && s.nominatedPocket == eightPot->pocketId;
        // The tests run from early to wrong pocket to foul. Reaching the last branch means the
        // group was cleared and the pocket was right, so only a foul can have prevented the win
        // and dereferencing it is valid.
        QString reason;
        if (shooterWins)
            reason = QStringLiteral("eight-ball-pocketed");
        else if (!group || remaining > 0)
            reason = QStringLiteral("eight-ball-early");
        else if (!s.nominatedPocket || *s.nominatedPocket != eightPot->pocketId)
            reason = QStringLiteral("wrong-eight-pocket");
        else
            reason = *foul;
        // The two flags agree when the human shot and won, or when the computer shot and lost; in
        // both cases the human wins.
        const bool humanWins = shooterWins == humanShooter;
        BilliardsLocalState next = s;
        next.phase = QStringLiteral("finished");
        next.winner = humanWins ? QStringLiteral("human") : QStringLiteral("computer");
        next.lastFoul = reason;
        setState(next);
        if (!m_finishSoundPlayed) {
            m_finishSoundPlayed = true;
            if (m_sounds.finish)
                m_sounds.finish();
        }
        return;
    }

    std::optional<QString> humanGroup = s.humanGroup;
    std::optional<QString> computerGroup = s.computerGroup;
    std::optional<QString> shooterGroup = group;
    if (!m_breakPending && !foul && !group) {
        // Balls potted on the break never decide the groups; afterwards the first grouped pot does.
        for (int n : potted) {
            // Goes through the pots in their recorded order and skips the ungrouped cue ball. If
            // the human's first grouped pot is 11, the human gets stripes and the computer solids,
            // whatever fell afterwards.
            if (const auto g = billiardsGroupOf(n)) {
                shooterGroup = *g;
                (humanShooter ? humanGroup : computerGroup) = *g;
                (humanShooter ? computerGroup : humanGroup) = oppositeGroup(*g);
                break;
            }
        }
    }
    // Cleared only now, because the foul, the 8 and the group decision above all depend on it.
    m_breakPending = false;
    if (cuePotted)
        respotCue();

    // Uses shooterGroup as just updated, so the pot that decides the groups also keeps the turn.
    // Potting only the opponent's balls passes it on.
    const bool keepsTurn = !foul && shooterGroup && std::any_of(objectPotted.begin(), objectPotted.end(), [&](int n) {
        return billiardsGroupOf(n) == shooterGroup;
    });
    const bool nextHuman = keepsTurn ? humanShooter : !humanShooter;
    const std::optional<QString> nextGroup = nextHuman ? humanGroup : computerGroup;
    // Checked for whoever plays next: once that player's whole group is down, the 8 is next and
    // needs a pocket.
    const bool mustNominate = nextGroup && std::none_of(m_balls.begin(), m_balls.end(), [&](const Ball& b) {
        return !b.pocketed && billiardsGroupOf(b.number) == nextGroup;
    });

    // Built afresh instead of from s, so a pocket nominated for the last shot is not carried over.
    BilliardsLocalState next;
    // Counted after the cue ball's respot, so a returned cue ball is not listed as pocketed.
    next.pocketedNumbers = currentPocketedNumbers();
    next.humanTurn = nextHuman;
    // A foul takes precedence: a player who must also nominate first gets the ball in hand.
    next.phase = foul ? QStringLiteral("ballInHand") : mustNominate ? QStringLiteral("nominatePocket") : QStringLiteral("aiming");
    next.humanGroup = humanGroup;
    next.computerGroup = computerGroup;
    next.ballInHand = foul.has_value();
    next.lastFoul = foul;
    setState(next);
    if (!next.humanTurn)
        scheduleAi();
}

void BilliardsGame::resetLocalRack()
{
    // The existing balls are moved back to their rack places; none are created or removed.
    for (const BilliardsBallModel& model : buildStandardRack()) {
        if (Ball* b = findBall(model.number))
            setPosition(*b, {model.x, model.y});
    }
}

void BilliardsGame::respotCue()
{
    if (Ball* cue = findBall(0))
        setPosition(*cue, {kCueSpotX, 0});
}

BilliardsLocalSnapshot BilliardsGame::captureLocalSnapshot() const
{
    BilliardsLocalSnapshot s;
    // Before the balls exist on the table, the snapshot hands back the ones the game was given.
    if (m_balls.empty()) {
        s.snapshotBalls = m_initialBalls;
    } else {
        for (const Ball& b : m_balls) {
            const b2Vec2 p = b.body->GetPosition();
            const b2Vec2 v = b.body->GetLinearVelocity();
            // Velocities are saved too, so a snapshot taken in the middle of a shot holds its
            // motion. The referee's records below belong with them: without these the rest of the
            // shot could not be judged.
            s.snapshotBalls.append({b.number, double(p.x), double(p.y), double(v.x), double(v.y), b.pocketed});
        }
    }
    s.snapshotState = m_state;
    s.shotInProgress = m_localShotActive;
    s.breakPending = m_breakPending;
    s.finishSoundPlayed = m_finishSoundPlayed;
    s.firstHitNumber = m_firstHitNumber;
    s.railAfterContact = m_railAfterContact;
    s.railTouchedNumbers = m_railTouchedNumbers;
    s.pocketedThisShot = m_pocketedThisShot;
    s.pocketedBeforeShot = m_pocketedBeforeShot;
    s.settledSeconds = m_settledSeconds;
    return s;
}

// ---- the computer player ----

double BilliardsGame::levelNoise() const
{
    // The largest aiming error in radians, to either side: 0.16 is about 9 degrees, 0.012 about
    // 0.7.
    switch (m_difficulty) {
    case BilliardsAiDifficulty::easy: return 0.16;
    case BilliardsAiDifficulty::medium: return 0.045;
    case BilliardsAiDifficulty::hard: return 0.012;
    }
    return 0.045;
}

double BilliardsGame::levelPower() const
{
    // The base strength only; chooseAiShot adds a random part of up to 0.18, so hard plays between
    // 0.76 and 0.94.
    switch (m_difficulty) {
    case BilliardsAiDifficulty::easy: return 0.48;
    case BilliardsAiDifficulty::medium: return 0.64;
    case BilliardsAiDifficulty::hard: return 0.76;
    }
    return 0.64;
}

void BilliardsGame::scheduleAi()
{
    // At most one computer turn may be pending. The handle is moved out and cleared before it is
    // called, so the member no longer refers to the old turn while the cancel runs.
    if (m_aiCancel) {
        auto cancel = std::move(m_aiCancel);
        m_aiCancel = nullptr;
        cancel();
    }
    if (!m_services.schedule || m_removed)
        return;
    m_aiCancel = m_services.schedule(kAiDelayMs, [this] {
        // The handle is spent once the callback runs. Clearing it first keeps a later scheduleAi
        // from cancelling a turn that has already happened.
        m_aiCancel = nullptr;
        runAiTurn();
    });
}

void BilliardsGame::runAiTurn()
{
    // The game may have changed during the delay, so removal, turn and winner are all checked
    // again here.
    if (m_removed || !m_loaded)
        return;
    if (m_state.humanTurn || m_state.winner)
        return;
    // The cue ball is placed before aiming, because chooseAiShot measures everything from its
    // position.
    if (m_state.ballInHand) {
        placeCueForAi();
        setState(m_state.copyWith(BilliardsLocalState::Changes().withBallInHand(false).withPhase(QStringLiteral("aiming")).withClearFoul()));
    }
    const Ball* cue = findBall(0);
    if (!cue || cue->pocketed)
        return;
    const AiShot shot = chooseAiShot();
    startLocalShot(shot.angle, shot.power);
}

void BilliardsGame::placeCueForAi()
{
    Ball* cue = findBall(0);
    if (!cue)
        return;
    // Centre distance at which a spot counts as free: 0.627 for a radius of 0.285, a little more
    // than the 0.57 at which two balls touch.
    const double clearance = 2.2 * m_table.ballRadius;
    // Random spots are drawn from x -5.4 to -3.2 and y -2.7 to 2.7. The number of tries is bounded
    // so that a crowded area cannot keep the loop running; after that the cue spot is used.
    for (int attempt = 0; attempt < 24; ++attempt) {
        const double x = -5.4 + 2.2 * m_services.random->nextDouble();
        const double y = -2.7 + 5.4 * m_services.random->nextDouble();
        const QPointF p(x, y);
        const bool free = std::all_of(m_balls.begin(), m_balls.end(), [&](const Ball& b) {
            return b.number == 0 || b.pocketed || vectorLength(position(b) - p) > clearance;
        });
        if (free) {
            setPosition(*cue, p);
            return;
        }
    }
    setPosition(*cue, {kCueSpotX, 0});
}

bool BilliardsGame::pathClear(QPointF from, QPointF to, const std::set<int>& ignored) const
{
    const QPointF d = to - from;
    const double lengthSquared = d.x() * d.x() + d.y() * d.y();
    // Points within 0.01 of each other give no usable direction, and the division below would blow
    // up.
    if (lengthSquared <= 0.0001)
        return false;
    // Slightly more than two radii, the distance at which a rolling ball would touch another.
    const double limit = 2.05 * m_table.ballRadius;
    for (const Ball& b : m_balls) {
        if (b.pocketed || ignored.count(b.number))
            continue;
        const QPointF c = position(b);
        // t is the place on the path nearest to the ball, held between its two ends. From (0,0) to
        // (4,0) with a ball at (2,0.5), t is 0.5 and the distance 0.5; for a radius of 0.285 the
        // limit is 0.584, so the path is blocked.
        const double t = std::clamp(((c.x() - from.x()) * d.x() + (c.y() - from.y()) * d.y()) / lengthSquared, 0.0, 1.0);
        if (vectorLength(c - (from + d * t)) < limit)
            return false;
    }
    return true;
}

// Finds cushion points by mirroring the ghost position across each cushion line and aiming
// straight at the image, which makes the angles in and out equal. With a line at x 8, cue (0,0)
// and ghost (4,2), the image is (12,2), t is 8/12 and the point is (8,1.33). The list may be
// empty; obstacles are left to the caller.
QList<QPointF> BilliardsGame::bankCandidates(QPointF cue, QPointF ghost) const
{
    // The line lies inside the play area, because it is the ball's centre that turns there, not
    // its edge.
    const double d = 1.35 * m_table.ballRadius;
    QList<QPointF> out;
    for (const double X : {m_table.minX + d, m_table.maxX - d}) {
        const QPointF mirrored(2 * X - ghost.x(), ghost.y());
        if (std::abs(mirrored.x() - cue.x()) <= 0.001)
            continue;
        const double t = (X - cue.x()) / (mirrored.x() - cue.x());
        // The line must be crossed strictly between cue ball and image. Written as a negation, the
        // test also rejects NaN.
        if (!(t > 0 && t < 1))
            continue;
        const double y = cue.y() + (mirrored.y() - cue.y()) * t;
        // Points within 0.55 of the line's ends are dropped, which keeps bank shots away from the
        // corners.
        if (m_table.minY + d + 0.55 < y && y < m_table.maxY - d - 0.55)
            out.append({X, y});
    }
    for (const double Y : {m_table.minY + d, m_table.maxY - d}) {
        const QPointF mirrored(ghost.x(), 2 * Y - ghost.y());
        if (std::abs(mirrored.y() - cue.y()) <= 0.001)
            continue;
        const double t = (Y - cue.y()) / (mirrored.y() - cue.y());
        if (!(t > 0 && t < 1))
            continue;
        const double x = cue.x() + (mirrored.x() - cue.x()) * t;
        if (m_table.minX + d + 0.55 < x && x < m_table.maxX - d - 0.55)
            out.append({x, Y});
    }
    return out;
}

// Picks a ball, a pocket and an aim point in stages: direct shots first, bank shots for the hard
// level only, and finally a plain hit on a random ball. It then nominates a pocket if the 8 is the
// target and adds the level's error and power. Without a cue ball or any object ball it returns a
// default shot.
BilliardsGame::AiShot BilliardsGame::chooseAiShot()
{
    AiShot shot;
    const Ball* cue = findBall(0);
    if (!cue)
        return shot;
    const QPointF c = position(*cue);
    const double r = m_table.ballRadius;
    const std::optional<QString>& group = m_state.computerGroup;

    auto objectOnTable = [](const Ball& b) { return b.number != 0 && !b.pocketed; };
    std::vector<const Ball*> candidates;
    const bool groupLeft = group && std::any_of(m_balls.begin(), m_balls.end(), [&](const Ball& b) {
        return objectOnTable(b) && billiardsGroupOf(b.number) == group;
    });
    for (const Ball& b : m_balls) {
        if (!objectOnTable(b))
            continue;
        // With a group, its remaining balls qualify, or the 8 alone once they are gone. On an open
        // table everything but the 8 does.
        if (group ? (groupLeft ? billiardsGroupOf(b.number) == group : b.number == 8) : b.number != 8)
            candidates.push_back(&b);
    }
    // This happens, for example, when only the 8 is left on an open table; then any object ball
    // will do.
    if (candidates.empty()) {
        for (const Ball& b : m_balls) {
            if (objectOnTable(b))
                candidates.push_back(&b);
        }
    }
    if (candidates.empty())
        return shot;

    // Where the cue ball's centre must be at contact: behind the ball on the pocket line. For a
    // ball at (0,0), a pocket at (4,0) and radius 0.285 it is (-0.576,0). Callers must first rule
    // out a ball lying on the pocket's centre, as the direction is divided by that distance.
    auto ghostFor = [r](QPointF ball, QPointF pocket) {
        const QPointF u = (pocket - ball) / vectorLength(pocket - ball);
        return ball - u * (2.02 * r);
    };

    double bestCost = std::numeric_limits<double>::infinity();
    const Ball* target = nullptr;
    for (const Ball* b : candidates) {
        const QPointF bp = position(*b);
        for (const auto& pocket : m_table.pockets) {
            const QPointF pp(pocket.x, pocket.y);
            if (vectorLength(pp - bp) <= 0.001)
                continue;
            const QPointF ghost = ghostFor(bp, pp);
            // The target is ignored on the way to the ghost, which lies 2.02 radii from it and
            // would otherwise count as blocked under the 2.05 limit. On the way to the pocket the
            // cue ball does count as an obstacle.
            if (!pathClear(c, ghost, {0, b->number}) || !pathClear(bp, pp, {b->number}))
                continue;
            const double cost = vectorLength(bp - c) + vectorLength(pp - bp);
            // The shortest total distance wins, and on a tie the one found first is kept.
            if (cost < bestCost) {
                bestCost = cost;
                target = b;
                shot.aimPoint = ghost;
                shot.pocketId = pocket.id;
            }
        }
    }
    if (!target && m_difficulty == BilliardsAiDifficulty::hard) {
        for (const Ball* b : candidates) {
            const QPointF bp = position(*b);
            for (const auto& pocket : m_table.pockets) {
                const QPointF pp(pocket.x, pocket.y);
                if (vectorLength(pp - bp) <= 0.001 || !pathClear(bp, pp, {b->number}))
                    continue;
                const QPointF ghost = ghostFor(bp, pp);
                for (const QPointF& a : bankCandidates(c, ghost)) {
                    if (!pathClear(c, a, {0, b->number}) || !pathClear(a, ghost, {0, b->number}))
                        continue;
                    const double cost = vectorLength(a - c) + vectorLength(ghost - a) + vectorLength(pp - bp) + 1.8;
                    if (cost < bestCost) {
                        bestCost = cost;
                        target = b;
                        // The aim is the cushion point, not the ghost, since that is where the cue
                        // ball has to be sent.
                        shot.aimPoint = a;
                        shot.pocketId = pocket.id;
                        shot.cushion = true;
                    }
                }
            }
        }
    }
    if (!target) {
        // Nothing can be potted, so a random candidate is struck at its centre without checking
        // the path. Clearing the pocket makes the nomination below fall back to the nearest one.
        target = candidates[size_t(m_services.random->nextInt(int(candidates.size())))];
        shot.aimPoint = position(*target);
        shot.pocketId.reset();
        shot.fallback = true;
    }
    shot.target = target->number;

    if (target->number == 8 && !m_state.nominatedPocket) {
        std::optional<int> pocketId = shot.pocketId;
        if (!pocketId) {
            // The pocket nearest the 8; a later pocket wins when it is not farther.
            double best = std::numeric_limits<double>::infinity();
            for (const auto& pocket : m_table.pockets) {
                const double d = vectorLength(QPointF(pocket.x, pocket.y) - position(*target));
                if (d <= best) {
                    best = d;
                    pocketId = pocket.id;
                }
            }
        }
        // Must happen before the shot starts: startLocalShot carries the state on, and
        // finishLocalShot compares the 8's pocket with this nomination. An earlier nomination is
        // left alone.
        if (pocketId)
            setState(m_state.copyWith(BilliardsLocalState::Changes().withNominatedPocket(*pocketId)));
    }

    const double u = m_services.random->nextDouble();
    // A draw of 0.5 adds no error, and draws of 0 and 1 give the level's full error to either
    // side.
    shot.angle = std::atan2(shot.aimPoint.y() - c.y(), shot.aimPoint.x() - c.x()) + (2 * u - 1) * levelNoise();
    const double u2 = m_services.random->nextDouble();
    // The hard level plays a hopeless position softly, while the other levels keep their usual
    // power. Bank shots use 0.7.
    const double base = shot.fallback && m_difficulty == BilliardsAiDifficulty::hard ? 0.32
                        : shot.cushion                                               ? 0.7
                                                                                     : levelPower();
    // For a hard direct shot with a draw of 0.5 this gives 0.76 + 0.09 = 0.85.
    shot.power = std::clamp(base + 0.18 * u2, 0.1, 1.0);
    return shot;
}
