// Online play: the server's states, shot starts and snapshots turned into motion on the table.

#include "features/games/billiards/billiards_game.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

double BilliardsGame::smootherLead(int number) const
{
    // An unknown ball number reports no lead instead of failing.
    const Ball* b = findBall(number);
    return b ? b->smoother.leadSeconds() : 0;
}

void BilliardsGame::beginOnlineShot(const std::optional<QString>& id)
{
    // The same shot can be announced by a state, a shot start and a snapshot. Repeating its id
    // must change nothing, or the tick filter would reopen for old snapshots.
    if (!id || id->isEmpty() || id == m_onlineShotId)
        return;
    m_onlineShotId = id;
    // One below the lowest normal tick, so that a snapshot with tick 0 is still newer.
    m_lastSnapshotTick = -1;
    for (Ball& b : m_balls)
        b.smoother.reset(position(b));
}

void BilliardsGame::endOnlineShot()
{
    m_onlineShotId.reset();
    m_lastSnapshotTick = -1;
}

void BilliardsGame::applyAuthoritative(Ball& ball, const BilliardsBallModel& record, bool snap)
{
    if (record.pocketed) {
        setPocketed(ball, true);
        return;
    }
    if (ball.pocketed)
        setPocketed(ball, false);
    // Snapping is for a table at rest: the recorded velocity is ignored, the body is stopped, and
    // the smoother restarts from the new place so no leftover correction pulls the ball away.
    // Snapshots during a shot go to the smoother instead.
    if (snap) {
        const QPointF at(record.x, record.y);
        ball.body->SetTransform(b2Vec2(float(at.x()), float(at.y())), ball.body->GetAngle());
        ball.smoother.reset(at);
        ball.body->SetLinearVelocity(b2Vec2(0, 0));
        ball.body->SetAngularVelocity(0);
        return;
    }
    ball.smoother.applySnapshot({record.x, record.y}, {record.vx, record.vy});
}

void BilliardsGame::syncOnlineState(const BilliardsGameModel& model)
{
    // Copied before m_onlineGame is overwritten, because the check for an unchanged state below
    // compares the two.
    const std::optional<BilliardsGameModel> previous = m_onlineGame;
    m_onlineGame = model;
    if (!m_loaded) {
        m_pendingOnlineGame = model;
        return;
    }
    // While balls move, a state only names the shot and leaves positions to the snapshots. Once
    // they rest, its records are final and are snapped into place.
    if (model.ballsMoving()) {
        beginOnlineShot(model.activeShotId);
    } else {
        endOnlineShot();
        for (const BilliardsBallModel& record : model.balls) {
            Ball* b = findBall(record.number);
            if (!b)
                continue;
            // This has to come before applyAuthoritative, which sets the ball's pocketed flag and
            // would hide the change.
            if (record.pocketed && !b->pocketed && m_sounds.pocket)
                m_sounds.pocket();
            applyAuthoritative(*b, record, true);
        }
    }
    if (model.isFinished() && !m_finishSoundPlayed) {
        m_finishSoundPlayed = true;
        if (m_sounds.finish)
            m_sounds.finish();
    }
    if (model.ballsMoving())
        return;
    m_lastLocalShotId.reset();
    // A drag survives only a state that changes nothing for the user.
    const bool canShoot = m_online.canShootOnline && m_online.canShootOnline();
    // The first state ever received counts as unchanged, but the end of a shot does not, even if
    // the turn stays with the same player.
    const bool unchanged = (!previous || (previous->turnPlayerId == model.turnPlayerId && !previous->ballsMoving()))
                           && !model.isFinished() && canShoot;
    if (unchanged)
        return;
    m_isAiming = false;
    m_isPlacingCue = false;
    m_aimPower = 0;
}

void BilliardsGame::applyRemoteShotStart(const QJsonObject& shotStart)
{
    if (m_mode != BilliardsPlayMode::online || !m_loaded)
        return;
    const QJsonValue idValue = shotStart.value(QStringLiteral("shotId"));
    const QString id = billiards_json::asText(idValue);
    if (id.isEmpty())
        return;
    // A shot started here is not struck a second time when its announcement comes back.
    const bool own = m_lastLocalShotId && *m_lastLocalShotId == id;
    beginOnlineShot(id);
    if (!own) {
        // The physics engine takes no infinity: a non-finite value counts as unreadable, and no
        // shot is harder than the hardest the cue can strike.
        const auto finite = [&](const char* key) {
            const double v = billiards_json::asDouble(shotStart.value(QLatin1String(key)));
            return std::isfinite(v) ? v : 0.0;
        };
        // A power of 1.7 becomes 1 and -0.3 becomes 0.
        applyCueImpulse(finite("angleRadians"), std::clamp(finite("power"), 0.0, 1.0));
    }
}

void BilliardsGame::applySnapshot(const BilliardsSnapshotModel& snapshot)
{
    if (m_mode != BilliardsPlayMode::online || !m_loaded)
        return;
    if (snapshot.shotId.isEmpty() || (m_onlineGame && m_onlineGame->id != snapshot.gameId))
        return;
    if (!m_onlineShotId) {
        if (!m_onlineGame || !m_onlineGame->ballsMoving())
            return;
        // A snapshot may name the shot itself when the state says balls are moving but no shot id
        // is known yet.
        beginOnlineShot(snapshot.shotId);
    }
    // Ticks must rise strictly: after 7, another 7 or a late 5 is dropped.
    if (snapshot.shotId != m_onlineShotId || snapshot.tick <= m_lastSnapshotTick)
        return;
    m_lastSnapshotTick = snapshot.tick;
    for (const BilliardsBallModel& record : snapshot.balls) {
        if (Ball* b = findBall(record.number))
            applyAuthoritative(*b, record, false);
    }
}
