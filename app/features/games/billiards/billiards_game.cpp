/*
 * Simulates a billiards table in a Box2D world, for play against the computer and online. load
 * builds cushions and balls and restores a saved game; update then cuts frame time into fixed
 * steps, and each step moves the world, halts slow balls and follows the local shot. Contacts
 * arrive through the listener in registerContact, which plays sounds and gathers the facts of a
 * computer-mode shot. Drags and taps become aims, placements and nominations, which go to the
 * online callbacks or into m_state, whose listener is told by setState. Until load has run, update
 * does nothing and no drag can start.
 */
#include "features/games/billiards/billiards_game.h"

#include "core/functions/console.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Body user data: which kind of thing a body is, and the ball's number.
constexpr std::uintptr_t kRailTag = 1;
// Ball tags begin above the rail's tag so that one number tells both kind and ball: 1 is a rail,
// 256 the cue ball, 264 ball 8.
constexpr std::uintptr_t kBallTagBase = 0x100;

std::uintptr_t ballTag(int number) { return kBallTagBase + std::uintptr_t(number); }

QPointF toPoint(const b2Vec2& v) { return {double(v.x), double(v.y)}; }
b2Vec2 toVec(QPointF p) { return {float(p.x()), float(p.y())}; }
double lengthOf(QPointF p) { return std::hypot(p.x(), p.y()); }

} // namespace

// Forwards each ball's side of a beginning contact to the engine, so a ball-ball pair reports twice.
class BilliardsContactListener : public b2ContactListener {
public:
    explicit BilliardsContactListener(BilliardsGame* game) : m_game(game) {}

    void BeginContact(b2Contact* contact) override
    {
        // Box2D calls this in the middle of Step, when the world is locked. Code reached from here
        // may read bodies and note facts, but must not create, move or disable them.
        const std::uintptr_t a = contact->GetFixtureA()->GetBody()->GetUserData().pointer;
        const std::uintptr_t b = contact->GetFixtureB()->GetBody()->GetUserData().pointer;
        forward(a, b);
        forward(b, a);
    }

private:
    void forward(std::uintptr_t self, std::uintptr_t other)
    {
        // A rail has no side of its own to report: for ball 3 on a cushion, the call with the ball
        // first passes and the swapped one ends here.
        if (self < kBallTagBase)
            return;
        BilliardsGame::ContactKind kind = BilliardsGame::ContactKind::other;
        int otherNumber = -1;
        if (other >= kBallTagBase) {
            kind = BilliardsGame::ContactKind::ball;
            otherNumber = int(other - kBallTagBase);
        } else if (other == kRailTag) {
            kind = BilliardsGame::ContactKind::rail;
        }
        m_game->registerContact(int(self - kBallTagBase), kind, otherNumber);
    }

    // Not owned: the game owns this listener, so the pointer lasts as long as it is needed.
    BilliardsGame* m_game;
};

BilliardsRandomSource::BilliardsRandomSource() : m_engine(std::random_device{}()) {}
// A given seed makes the sequence repeatable, unlike the constructor that draws its seed from the
// device.
BilliardsRandomSource::BilliardsRandomSource(std::uint32_t seed) : m_engine(seed) {}

int BilliardsRandomSource::nextInt(int bound)
{
    // The distribution needs its low end not to exceed its high end, so a bound of 0 or less is
    // answered first. Bound 6 gives 0 to 5.
    if (bound <= 0)
        return 0;
    return std::uniform_int_distribution<int>(0, bound - 1)(m_engine);
}

double BilliardsRandomSource::nextDouble()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_engine);
}

const QString BilliardsGame::foulNoBallHit = QStringLiteral("لم تتم إصابة أي كرة");
const QString BilliardsGame::foulIllegalBreak = QStringLiteral("ضربة بداية غير قانونية");
const QString BilliardsGame::foulEightFirstOnOpenTable = QStringLiteral("تمت إصابة الكرة 8 أولاً");
const QString BilliardsGame::foulMustHitEight = QStringLiteral("يجب إصابة الكرة 8 أولاً");
const QString BilliardsGame::foulWrongGroup = QStringLiteral("تمت إصابة المجموعة الخطأ");
const QString BilliardsGame::foulNoRail = QStringLiteral("لم تصل كرة إلى الحافة بعد الاصطدام");
const QString BilliardsGame::foulCueBallPotted = QStringLiteral("دخلت الكرة البيضاء");

BilliardsGame::BilliardsGame(QList<BilliardsBallModel> initialBalls, BilliardsPlayMode mode,
                             BilliardsSoundCallbacks sounds, BilliardsEngineServices services,
                             BilliardsGameOptions options)
    : m_initialBalls(std::move(initialBalls)), m_mode(mode), m_sounds(std::move(sounds)),
      m_services(std::move(services)), m_difficulty(options.difficulty), m_online(options),
      m_table(std::move(options.tableConfig)),
      m_resume(std::move(options.resumeSnapshot))
{
    if (!m_services.random)
        m_services.random = std::make_shared<BilliardsRandomSource>();
    // The saved rules state is taken over directly, without telling a listener. The saved facts of
    // the shot follow in load.
    if (m_resume)
        m_state = m_resume->snapshotState;
    // The table is seen from above, so there is no gravity; balls slow down only through damping
    // and contacts.
    m_world = std::make_unique<b2World>(b2Vec2(0.0f, 0.0f));
    m_contacts = std::make_unique<BilliardsContactListener>(this);
    // The world keeps only the raw pointer, so m_contacts has to stay alive for as long as the
    // world is stepped.
    m_world->SetContactListener(m_contacts.get());
}

BilliardsGame::~BilliardsGame()
{
    // Cancels a computer turn that is still scheduled, so it does not run against a destroyed
    // game.
    remove();
}

qint64 BilliardsGame::nowMicros() const
{
    // The sound intervals compare two readings of this clock, so a replacement must not run
    // backwards; the steady clock never does.
    if (m_services.monotonicMicros)
        return m_services.monotonicMicros();
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QList<BilliardsBallModel> BilliardsGame::buildStandardRack()
{
    static const std::vector<std::vector<int>> rows = {{1}, {9, 2}, {3, 8, 10}, {11, 4, 12, 5}, {6, 13, 7, 14, 15}};
    // Fixed spacing of 2.04 default radii, whatever radius the table is configured with.
    constexpr double spacing = 0.5814;
    QList<BilliardsBallModel> rack;
    rack.append({0, kCueSpotX, 0, 0, 0, false});
    // Row j holds j + 1 balls centred on y = 0. Ball 8 has j = 2 and k = 1, which gives x = 2.75 +
    // 2 * 0.5814 * 0.87 = 3.76 and y = 0. The factor 0.87 is just over sin 60° (0.866), so
    // neighbours in adjacent rows are about one spacing apart.
    for (int j = 0; j < int(rows.size()); ++j) {
        for (int k = 0; k < int(rows[j].size()); ++k)
            rack.append({rows[j][k], 2.75 + j * spacing * 0.87, (k - j / 2.0) * spacing, 0, 0, false});
    }
    return rack;
}

double BilliardsGame::zoomFor(const QSizeF& viewSize, const BilliardsTableConfig& table)
{
    if (table.width <= 0 || table.height <= 0)
        return 0;
    // The tighter axis decides, less a margin of 6 percent: a 20 by 10 table in an 800 by 400 view
    // gives 0.94 * 40 = 37.6 pixels per unit.
    return 0.94 * std::min(viewSize.width() / table.width, viewSize.height() / table.height);
}

void BilliardsGame::load()
{
    // A second run would put another set of rails and balls into the same world.
    if (m_loaded || m_removed)
        return;
    addRails();
    const QList<BilliardsBallModel> models = m_initialBalls.isEmpty() ? buildStandardRack() : m_initialBalls;
    for (const BilliardsBallModel& model : models) {
        if (model.number < 0 || model.number > 15) {
            consolePrint(QStringLiteral("billiards: ball %1 skipped, numbers are 0 to 15").arg(model.number));
            continue;
        }
        // findBall returns the first match, so a second body with the same number would still
        // collide but could never be reached by number.
        if (findBall(model.number)) {
            consolePrint(QStringLiteral("billiards: ball %1 given twice, the repeat is skipped").arg(model.number));
            continue;
        }
        addBall(model);
    }
    m_loaded = true;
    if (m_resume) {
        const BilliardsLocalSnapshot& s = *m_resume;
        m_localShotActive = s.shotInProgress;
        m_breakPending = s.breakPending;
        m_finishSoundPlayed = s.finishSoundPlayed;
        m_firstHitNumber = s.firstHitNumber;
        m_railAfterContact = s.railAfterContact;
        m_railTouchedNumbers = s.railTouchedNumbers;
        m_pocketedThisShot = s.pocketedThisShot;
        m_pocketedBeforeShot = s.pocketedBeforeShot;
        m_settledSeconds = s.settledSeconds;
        // The snapshot cannot carry a running timer, so a computer turn that was due is scheduled
        // anew. With a shot still in progress, the steps carry that shot on first.
        if (m_mode == BilliardsPlayMode::computer && !m_localShotActive && !m_state.humanTurn && !m_state.winner)
            scheduleAi();
    }
    if (m_pendingOnlineGame) {
        // Taken out and cleared before the sync, which now finds the balls in place and nothing
        // pending.
        const BilliardsGameModel pending = *m_pendingOnlineGame;
        m_pendingOnlineGame.reset();
        syncOnlineState(pending);
    }
}

void BilliardsGame::addRails()
{
    struct Rail {
        float x, y, halfWidth, halfHeight;
    };
    // Fixed cushions; the gaps between them are the pocket mouths.
    static const Rail rails[] = {{-4.65f, -4.17f, 3.86f, 0.18f}, {4.65f, -4.17f, 3.86f, 0.18f},
                                 {-4.65f, 4.17f, 3.86f, 0.18f},  {4.65f, 4.17f, 3.86f, 0.18f},
                                 {-9.05f, 0.0f, 0.18f, 3.53f},   {9.05f, 0.0f, 0.18f, 3.53f}};
    for (const Rail& r : rails) {
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position.Set(r.x, r.y);
        def.userData.pointer = kRailTag;
        b2Body* body = m_world->CreateBody(&def);
        b2PolygonShape box;
        // SetAsBox takes half sizes: the first rail is 7.72 by 0.36 and spans x from -8.51 to
        // -0.79. Its mirror starts at 0.79, which leaves a middle mouth 1.58 wide.
        box.SetAsBox(r.halfWidth, r.halfHeight);
        b2FixtureDef fixture;
        fixture.shape = &box;
        fixture.friction = 0.02f;
        fixture.restitution = 0.88f;
        fixture.density = 1.0f;
        body->CreateFixture(&fixture);
    }
}

void BilliardsGame::addBall(const BilliardsBallModel& model)
{
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(float(model.x), float(model.y));
    def.angle = 0;
    def.linearVelocity.Set(float(model.vx), float(model.vy));
    def.angularVelocity = 0;
    // Damping stands in for the cloth. It takes a share of the speed in each step and so never
    // reaches zero by itself; applyStopThreshold ends the roll.
    def.linearDamping = 0.62f;
    def.angularDamping = 1.5f;
    def.allowSleep = true;
    def.awake = true;
    def.fixedRotation = false;
    // Continuous collision keeps a fast ball from passing through another ball between two steps.
    def.bullet = true;
    // A potted ball gets a body too, but a disabled one, so it touches nothing and can be brought
    // back later.
    def.enabled = !model.pocketed;
    def.userData.pointer = ballTag(model.number);
    b2Body* body = m_world->CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = float(m_table.ballRadius);
    b2FixtureDef fixture;
    fixture.shape = &circle;
    fixture.friction = 0.018f;
    // Box2D uses the larger restitution of a pair, so this value also decides how a ball bounces
    // off a cushion.
    fixture.restitution = 0.94f;
    fixture.density = 1.0f;
    body->CreateFixture(&fixture);
    m_balls.push_back({model.number, body, model.pocketed, BilliardsNetworkMotionSmoother({model.x, model.y})});
}

BilliardsGame::Ball* BilliardsGame::findBall(int number)
{
    // Gives a pointer into m_balls, not a copy, so callers change the stored ball. It is null for
    // a number that is not on the table.
    auto it = std::find_if(m_balls.begin(), m_balls.end(), [number](const Ball& b) { return b.number == number; });
    return it == m_balls.end() ? nullptr : &*it;
}

const BilliardsGame::Ball* BilliardsGame::findBall(int number) const
{
    // The cast only shares the search; the result is const again for the caller.
    return const_cast<BilliardsGame*>(this)->findBall(number);
}

QPointF BilliardsGame::position(const Ball& ball) const
{
    return toPoint(ball.body->GetPosition());
}

double BilliardsGame::speed(const Ball& ball) const
{
    return lengthOf(toPoint(ball.body->GetLinearVelocity()));
}

void BilliardsGame::update(double frameSeconds)
{
    if (!m_loaded || m_removed)
        return;
    // One frame counts for at most 0.1 s, so a pause of two seconds does not become a burst of
    // motion. A negative time counts as zero.
    m_stepAccumulator += std::clamp(frameSeconds, 0.0, 0.1);
    int steps = 0;
    // The tolerance keeps 6 frames of exactly 1/60 s from losing a step to rounding.
    constexpr double epsilon = 1e-9;
    // Only whole steps are run and the remainder waits for the next frame, so the physics does not
    // depend on the frame rate.
    while (m_stepAccumulator + epsilon >= kStep && steps < kMaxStepsPerFrame) {
        step();
        m_stepAccumulator -= kStep;
        ++steps;
    }
    // The tolerance can admit a step slightly early, which leaves a tiny negative remainder.
    if (m_stepAccumulator < 0)
        m_stepAccumulator = 0;
    // A slow frame's backlog is dropped rather than caught up.
    if (steps == kMaxStepsPerFrame && m_stepAccumulator + epsilon >= kStep)
        m_stepAccumulator = 0;
}

void BilliardsGame::step()
{
    m_world->Step(float(kStep), 10, 10);
    ++m_stepsRun;
    for (Ball& ball : m_balls) {
        if (ball.pocketed)
            continue;
        // Online, the shown position follows the body through the smoother; otherwise the reset
        // makes both the same in every step.
        if (m_mode == BilliardsPlayMode::online)
            ball.smoother.update(position(ball));
        else
            ball.smoother.reset(position(ball));
        applyStopThreshold(ball);
    }
    // Runs after the loop, so that it sees slow balls already halted in this step.
    updateLocalShot();
}

void BilliardsGame::applyStopThreshold(Ball& ball)
{
    const double stop = m_mode == BilliardsPlayMode::computer ? kComputerStopSpeed : kOnlineStopSpeed;
    // Squares are compared to spare the root. Without this cut a damped ball would creep on and
    // the table would never count as still.
    if (ball.body->GetLinearVelocity().LengthSquared() < stop * stop) {
        ball.body->SetLinearVelocity(b2Vec2(0, 0));
        ball.body->SetAngularVelocity(0);
    }
}

// A potted ball stays in m_balls with its body disabled and its motion cleared. Bringing it back
// does not move it, so it reappears where it went down unless setPosition is used.
void BilliardsGame::setPocketed(Ball& ball, bool pocketed)
{
    ball.pocketed = pocketed;
    ball.smoother.reset(position(ball));
    ball.body->SetEnabled(!pocketed);
    if (pocketed) {
        ball.body->SetLinearVelocity(b2Vec2(0, 0));
        ball.body->SetAngularVelocity(0);
    }
}

void BilliardsGame::setPosition(Ball& ball, QPointF point)
{
    if (ball.pocketed)
        setPocketed(ball, false);
    ball.body->SetTransform(toVec(point), 0);
    ball.smoother.reset(point);
    ball.body->SetLinearVelocity(b2Vec2(0, 0));
    ball.body->SetAngularVelocity(0);
    // A zero velocity does not wake a sleeping body, so it is woken here to take part in contacts
    // at its new place.
    ball.body->SetAwake(true);
}

void BilliardsGame::setBallPosition(int number, QPointF point)
{
    // An unknown number is ignored. Placing a potted ball also returns it to play.
    if (Ball* b = findBall(number))
        setPosition(*b, point);
}

void BilliardsGame::setBallPocketed(int number, bool pocketed)
{
    if (Ball* b = findBall(number))
        setPocketed(*b, pocketed);
}

void BilliardsGame::setBallVelocity(int number, QPointF velocity)
{
    if (Ball* b = findBall(number)) {
        b->body->SetLinearVelocity(toVec(velocity));
        b->body->SetAwake(true);
    }
}

QList<BilliardsGame::BallView> BilliardsGame::balls() const
{
    QList<BallView> out;
    for (const Ball& b : m_balls)
        out.append({b.number, position(b), toPoint(b.body->GetLinearVelocity()), double(b.body->GetAngle()), b.pocketed,
                    b.smoother.displayPosition()});
    return out;
}

std::optional<BilliardsGame::BallView> BilliardsGame::ball(int number) const
{
    const Ball* b = findBall(number);
    if (!b)
        return std::nullopt;
    return BallView{b->number, position(*b), toPoint(b->body->GetLinearVelocity()), double(b->body->GetAngle()),
                    b->pocketed, b->smoother.displayPosition()};
}

void BilliardsGame::registerContact(int ballNumber, ContactKind otherKind, int otherNumber)
{
    const Ball* self = findBall(ballNumber);
    if (!self)
        return;
    if (otherKind == ContactKind::ball) {
        const Ball* other = findBall(otherNumber);
        if (!other)
            return;
        // The impact has not been resolved yet when the contact begins, so these are the speeds
        // before the bounce. Two balls rolling side by side at the same velocity give 0 and stay
        // silent.
        const double relative = lengthOf(toPoint(self->body->GetLinearVelocity() - other->body->GetLinearVelocity()));
        // The smaller number comes first, so both reports of balls 5 and 3 share the key
        // "ball:3:5" and the second is muted by the 35 ms interval.
        const QString key = QStringLiteral("ball:%1:%2").arg(std::min(ballNumber, otherNumber)).arg(std::max(ballNumber, otherNumber));
        playImpactSound(m_sounds.collision, 35000, key, 7, 0.18, relative);
    } else if (otherKind == ContactKind::rail) {
        playImpactSound(m_sounds.cushion, 65000, QStringLiteral("rail:%1").arg(ballNumber), 6, 0.32, speed(*self));
    }
    // Sounds are for every mode, but the facts below are gathered only for a running shot against
    // the computer.
    if (m_mode != BilliardsPlayMode::computer || !m_localShotActive)
        return;
    if (otherKind == ContactKind::ball) {
        // Only the first contact between the cue ball and another ball is kept, whichever side is
        // reported first. Contacts between two object balls do not set it.
        if (!m_firstHitNumber) {
            if (ballNumber == 0 && otherNumber != 0)
                m_firstHitNumber = otherNumber;
            else if (otherNumber == 0 && ballNumber != 0)
                m_firstHitNumber = ballNumber;
        }
    } else if (otherKind == ContactKind::rail && ballNumber != 0) {
        // The cue ball's own cushion touches count for nothing.
        m_railTouchedNumbers.insert(ballNumber);
        // A cushion touched before the cue ball has hit anything is still listed above, but does
        // not count as a rail after contact.
        if (m_firstHitNumber)
            m_railAfterContact = true;
    }
}

void BilliardsGame::playImpactSound(const std::function<void(double)>& callback, qint64 intervalMicros,
                                    const QString& key, double maximum, double minimum, double speed)
{
    // Leaves before the time is stored, so a faint touch does not mute a real hit that follows it.
    if (speed < minimum)
        return;
    const qint64 now = nowMicros();
    auto it = m_impactSoundTimes.find(key);
    if (it != m_impactSoundTimes.end() && now - it->second < intervalMicros)
        return;
    m_impactSoundTimes[key] = now;
    // Loudness grows linearly between the two limits: for balls, with 0.18 and 7, a speed of 3.59
    // gives 0.5, and anything above 7 gives 1.
    if (callback)
        callback(std::clamp((speed - minimum) / (maximum - minimum), 0.0, 1.0));
}

void BilliardsGame::remove()
{
    m_removed = true;
    if (m_aiCancel) {
        // The callback is moved out and cleared before it is called, so that a nested or repeated
        // remove cannot cancel twice.
        auto cancel = std::move(m_aiCancel);
        m_aiCancel = nullptr;
        cancel();
    }
}

void BilliardsGame::setLocalStateListener(std::function<void(const BilliardsLocalState&)> listener)
{
    m_stateListener = std::move(listener);
}

void BilliardsGame::setState(BilliardsLocalState state)
{
    // Stored before the listener is called, so a listener that reads the game back finds the new
    // state.
    m_state = std::move(state);
    if (m_stateListener)
        m_stateListener(m_state);
}

QList<int> BilliardsGame::currentPocketedNumbers() const
{
    // The numbers come in the order of m_balls, not of potting, and include 0 while the cue ball
    // is down.
    QList<int> out;
    for (const Ball& b : m_balls) {
        if (b.pocketed)
            out.append(b.number);
    }
    return out;
}

std::optional<int> BilliardsGame::nearestPocket(QPointF point) const
{
    // The result is an index into the pockets, not a pocket id. It is empty only when the table
    // has no pockets, and the earlier pocket wins a tie.
    std::optional<int> best;
    double bestDistance = 0;
    for (int i = 0; i < m_table.pockets.size(); ++i) {
        const auto& p = m_table.pockets[i];
        const double d = lengthOf(point - QPointF(p.x, p.y));
        if (!best || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void BilliardsGame::detectLocalPockets()
{
    const double pocketRadius = m_table.pocketRadius;
    for (Ball& ball : m_balls) {
        if (ball.pocketed)
            continue;
        const QPointF c = position(ball);
        std::optional<int> pocketIndex;
        for (int i = 0; i < m_table.pockets.size(); ++i) {
            const auto& p = m_table.pockets[i];
            // The ball's centre has to be within the radius; an overlapping edge is not enough.
            if (lengthOf(c - QPointF(p.x, p.y)) <= pocketRadius) {
                pocketIndex = i;
                break;
            }
        }
        // A ball that slipped past a pocket mouth and left the table drops into the nearest pocket
        // instead of rolling on outside forever.
        if (!pocketIndex && (std::abs(c.y()) > 4.35 || std::abs(c.x()) > 9.23))
            pocketIndex = nearestPocket(c);
        if (!pocketIndex)
            continue;
        // Must come before the state update below, which collects the numbers from the pocketed
        // flags.
        setPocketed(ball, true);
        if (m_sounds.pocket)
            m_sounds.pocket();
        m_pocketedThisShot.append({ball.number, m_table.pockets[*pocketIndex].id});
        setState(m_state.copyWith(BilliardsLocalState::Changes().withPocketedNumbers(currentPocketedNumbers())));
        // A pot after the first hit sets the same flag as an object ball reaching a cushion.
        if (m_firstHitNumber)
            m_railAfterContact = true;
    }
}

void BilliardsGame::applyCueImpulse(double angle, double power)
{
    Ball* cue = findBall(0);
    if (!cue || cue->pocketed)
        return;
    // Power runs from 0 to 1 and scales the full impulse. Angle 0 strikes towards positive x, and
    // a quarter turn towards positive y.
    const double scale = power * kCueImpulse;
    cue->body->ApplyLinearImpulseToCenter(b2Vec2(float(std::cos(angle) * scale), float(std::sin(angle) * scale)), true);
    if (m_sounds.shot)
        m_sounds.shot();
}

// ---- input ----

bool BilliardsGame::canControl() const
{
    if (!m_loaded || m_removed)
        return false;
    if (m_mode == BilliardsPlayMode::online) {
        // A missing callback means no control. While no game has been received, the callback alone
        // decides.
        if (!m_online.canShootOnline || !m_online.canShootOnline())
            return false;
        return !m_onlineGame || (!m_onlineGame->ballsMoving() && !m_onlineGame->isFinished());
    }
    return m_state.humanTurn && !m_state.winner && !m_localShotActive;
}

bool BilliardsGame::hasBallInHand() const
{
    if (m_mode == BilliardsPlayMode::online)
        return m_onlineGame && m_onlineGame->ballInHand && !m_onlineGame->cueBallPlaced;
    return m_state.ballInHand;
}

bool BilliardsGame::localNeedsEightPocket() const
{
    // The group of the side whose turn it is counts. Before groups are assigned, no nomination is
    // asked for.
    const std::optional<QString>& group = m_state.humanTurn ? m_state.humanGroup : m_state.computerGroup;
    if (!group)
        return false;
    return std::none_of(m_balls.begin(), m_balls.end(),
                        [&](const Ball& b) { return !b.pocketed && billiardsGroupOf(b.number) == group; });
}

bool BilliardsGame::needsPocketNomination() const
{
    if (m_mode == BilliardsPlayMode::online) {
        return m_online.canNominateOnline && m_online.canNominateOnline()
               && (!m_onlineGame || !m_onlineGame->nominatedPocket);
    }
    return localNeedsEightPocket() && !m_state.nominatedPocket;
}

void BilliardsGame::onDragStart(QPointF table)
{
    if (!canControl())
        return;
    // Placement comes before aiming because the cue ball may be potted at this point; the preview
    // puts it back on the table.
    if (hasBallInHand()) {
        m_isPlacingCue = true;
        moveCuePreview(table);
        return;
    }
    const Ball* cue = findBall(0);
    // While a pocket still has to be named, a drag does not start an aim.
    if (!needsPocketNomination() && cue && !cue->pocketed) {
        m_isAiming = true;
        updateAim(table);
    }
}

void BilliardsGame::onDragUpdate(QPointF table)
{
    // Checked again on each move, so a drag stops having effect as soon as the turn is lost.
    if (!canControl())
        return;
    if (m_isPlacingCue)
        moveCuePreview(table);
    else if (m_isAiming)
        updateAim(table);
}

void BilliardsGame::onDragEnd()
{
    if (m_isPlacingCue) {
        m_isPlacingCue = false;
        const Ball* cue = findBall(0);
        if (cue && m_mode == BilliardsPlayMode::online) {
            // The ball stays where it was left until the server's next state places it.
            if (m_online.onOnlineCuePlaced)
                m_online.onOnlineCuePlaced(position(*cue).x(), position(*cue).y());
        } else if (cue) {
            setState(m_state.copyWith(BilliardsLocalState::Changes().withBallInHand(false).withPhase(localNeedsEightPocket() ? QStringLiteral("nominatePocket") : QStringLiteral("aiming")).withClearFoul()));
        }
        return;
    }
    if (m_isAiming) {
        m_isAiming = false;
        // A weaker pull is dropped rather than played as a nudge.
        if (m_aimPower >= 0.05 && m_mode == BilliardsPlayMode::online) {
            // The callback may refuse by giving no id; then the cue ball is not struck and no shot
            // begins.
            const auto shotId = m_online.onOnlineShoot ? m_online.onOnlineShoot(m_aimAngle, m_aimPower) : std::nullopt;
            if (shotId) {
                // The own shot moves at once; the server's shot start for it strikes nothing again.
                m_lastLocalShotId = shotId;
                beginOnlineShot(shotId);
                applyCueImpulse(m_aimAngle, m_aimPower);
            }
        } else if (m_aimPower >= 0.05) {
            startLocalShot(m_aimAngle, m_aimPower);
        }
        // updateAim keeps the old values when the pointer is almost on the cue ball, so a leftover
        // power could otherwise fire a shot on the next press.
        m_aimPower = 0;
    }
}

void BilliardsGame::onTapDown(QPointF table)
{
    if (!canControl())
        return;
    // Asks whether a nomination is due, not whether one is missing, so a later tap can still
    // change the chosen pocket.
    const bool open = m_mode == BilliardsPlayMode::online ? m_online.canNominateOnline && m_online.canNominateOnline()
                                                          : localNeedsEightPocket();
    if (!open)
        return;
    const auto index = nearestPocket(table);
    if (!index)
        return;
    const auto& pocket = m_table.pockets[*index];
    // A tap farther than 1.35 table units from its nearest pocket is taken as a miss.
    if (lengthOf(table - QPointF(pocket.x, pocket.y)) > 1.35)
        return;
    if (m_mode == BilliardsPlayMode::online) {
        if (m_online.onOnlinePocketNominated)
            m_online.onOnlinePocketNominated(pocket.id);
        return;
    }
    setState(m_state.copyWith(BilliardsLocalState::Changes().withNominatedPocket(pocket.id)));
}

void BilliardsGame::updateAim(QPointF pointer)
{
    const Ball* cue = findBall(0);
    if (!cue)
        return;
    // The shot goes away from the pointer, as with a cue drawn back: a pointer to the left of the
    // ball shoots to the right.
    const QPointF d = position(*cue) - pointer;
    // Compares squares, so the limit is 0.01 units; closer than that, the direction would be
    // meaningless.
    if (d.x() * d.x() + d.y() * d.y() < 0.0001)
        return;
    m_aimAngle = std::atan2(d.y(), d.x());
    // Full power is reached at 4.4 units. A pull of 2.2 gives 0.5, and the least pull that is
    // played, 0.05, is 0.22 units.
    m_aimPower = std::clamp(lengthOf(d) / 4.4, 0.0, 1.0);
}

void BilliardsGame::moveCuePreview(QPointF pointer)
{
    Ball* cue = findBall(0);
    if (!cue)
        return;
    // A play area narrower than the margins holds the ball at its low edge rather than breaking
    // std::clamp's precondition.
    const auto within = [](double v, double low, double high) { return std::max(low, std::min(v, high)); };
    const QPointF p(within(pointer.x(), m_table.minX + 0.45, m_table.maxX - 0.45),
                    within(pointer.y(), m_table.minY + 0.45, m_table.maxY - 0.45));
    // Touching balls are 2 radii apart, so 2.08 keeps a small gap. A spot too near another ball is
    // refused, and the cue ball stays at the last spot that was allowed.
    const double limit = 2.08 * m_table.ballRadius;
    for (const Ball& b : m_balls) {
        if (b.number != 0 && !b.pocketed && lengthOf(position(b) - p) < limit)
            return;
    }
    setPosition(*cue, p);
}

double BilliardsGame::firstCollisionDistance(QPointF origin, QPointF u) const
{
    // The direction must have length 1, because the products below are read as distances. The
    // search starts from a reach of 12 and only shortens it.
    double wall = 12;
    if (std::abs(u.x()) > 0.000001) {
        // Distance until the moving centre meets the side it is heading for. A direction almost
        // parallel to that side is skipped, to avoid dividing by nearly zero.
        const double t = ((u.x() > 0 ? m_table.maxX : m_table.minX) - origin.x()) / u.x();
        if (t > 0)
            wall = std::min(wall, t);
    }
    if (std::abs(u.y()) > 0.000001) {
        const double t = ((u.y() > 0 ? m_table.maxY : m_table.minY) - origin.y()) / u.y();
        if (t > 0)
            wall = std::min(wall, t);
    }
    double best = wall;
    const double touch = 2 * m_table.ballRadius;
    for (const Ball& b : m_balls) {
        if (b.number == 0 || b.pocketed)
            continue;
        const QPointF r = position(b) - origin;
        // How far along the ray the ball's centre lies. Balls behind the origin, or beyond the
        // nearest hit so far, are passed over.
        const double p = r.x() * u.x() + r.y() * u.y();
        if (p <= 0 || p >= best)
            continue;
        // The squared sideways distance from the ray, by Pythagoras. Beyond two radii the balls
        // pass without touching.
        const double q = r.x() * r.x() + r.y() * r.y() - p * p;
        if (q > touch * touch)
            continue;
        // Steps back from the closest point to where the two balls first touch. With radius 0.285,
        // a ball 3 ahead and 0.3 aside gives 3 - sqrt(0.3249 - 0.09) = 2.52.
        const double t = p - std::sqrt(touch * touch - q);
        if (t > 0)
            best = std::min(best, t);
    }
    // The result is at least 0.4, even when another ball is almost touching.
    return std::clamp(best, 0.4, 12.0);
}
