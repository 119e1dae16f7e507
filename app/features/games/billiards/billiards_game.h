#pragma once
// The eight-ball table engine: a zero-gravity rigid-body world with the table's rails and balls,
// advanced in fixed 1/60 s steps by update(frameSeconds). Against the computer it follows each
// shot, judges it by the eight-ball rules and plays the computer's turns. It knows nothing of
// drawing or windows: time, delayed work, randomness and sounds are given to it, and pointer
// positions arrive already in table units.

#include "features/games/billiards/billiards_game_model.h"
#include "features/games/billiards/billiards_local_state.h"
#include "features/games/billiards/billiards_motion_smoother.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <vector>

class b2World;
class b2Body;
class BilliardsContactListener;

enum class BilliardsPlayMode { computer, online };
enum class BilliardsAiDifficulty { easy, medium, hard };

// Uniform draws for the computer player; a seed makes its play repeatable.
class BilliardsRandomSource {
public:
    BilliardsRandomSource();
    explicit BilliardsRandomSource(std::uint32_t seed);
    virtual ~BilliardsRandomSource() = default;
    // Uniform integer in [0, bound); 0 when bound is not positive.
    virtual int nextInt(int bound);
    // Uniform double in [0, 1).
    virtual double nextDouble();

private:
    std::mt19937 m_engine;
};

struct BilliardsSoundCallbacks {
    std::function<void(double intensity)> collision;
    std::function<void(double intensity)> cushion;
    std::function<void()> finish;
    std::function<void()> pocket;
    std::function<void()> shot;
};

// What the engine needs from its host. A missing clock reads the steady clock; a missing
// scheduler means the computer never gets its turn (only for tests that do not want it).
struct BilliardsEngineServices {
    using Cancel = std::function<void()>;
    std::function<qint64()> monotonicMicros;
    std::function<Cancel(int delayMs, std::function<void()> task)> schedule;
    std::shared_ptr<BilliardsRandomSource> random;
};

struct BilliardsGameOptions {
    BilliardsAiDifficulty difficulty = BilliardsAiDifficulty::medium;
    BilliardsTableConfig tableConfig = BilliardsTableConfig::defaultTable();
    std::optional<BilliardsLocalSnapshot> resumeSnapshot;
    // Online play: whether the screen lets the user shoot or call a pocket now, and where the
    // user's moves go. onOnlineShoot answers the new shot's id, or none when it was refused.
    std::function<bool()> canShootOnline;
    std::function<bool()> canNominateOnline;
    std::function<std::optional<QString>(double angle, double power)> onOnlineShoot;
    std::function<void(double x, double y)> onOnlineCuePlaced;
    std::function<void(int pocketId)> onOnlinePocketNominated;
};

class BilliardsGame {
public:
    static constexpr double kStep = 1.0 / 60.0;
    static constexpr int kMaxStepsPerFrame = 6;
    static constexpr double kComputerStopSpeed = 0.055;
    static constexpr double kOnlineStopSpeed = 0.025;
    static constexpr double kSettleSeconds = 0.32;
    static constexpr double kCueImpulse = 4.9;
    static constexpr int kAiDelayMs = 850;
    static constexpr double kCueSpotX = -5.15;

    // The foul texts and end reasons the referee hands to the screen.
    static const QString foulNoBallHit;
    static const QString foulIllegalBreak;
    static const QString foulEightFirstOnOpenTable;
    static const QString foulMustHitEight;
    static const QString foulWrongGroup;
    static const QString foulNoRail;
    static const QString foulCueBallPotted;

    struct BallView {
        int number = 0;
        QPointF position;
        QPointF velocity;
        double angle = 0;
        bool pocketed = false;
        // Where it is drawn: the body, or in online play the smoothed position.
        QPointF display;
    };

    BilliardsGame(QList<BilliardsBallModel> initialBalls, BilliardsPlayMode mode, BilliardsSoundCallbacks sounds,
                  BilliardsEngineServices services, BilliardsGameOptions options = {});
    ~BilliardsGame();
    BilliardsGame(const BilliardsGame&) = delete;
    BilliardsGame& operator=(const BilliardsGame&) = delete;

    // Builds the rails and balls; ball records numbered outside 0..15 or repeated are skipped
    // with a warning. With a resume snapshot the shot bookkeeping is restored.
    void load();
    bool isLoaded() const { return m_loaded; }
    // Advances by the frame time in whole steps (the frame clamped to 0.1 s, at most 6 steps).
    void update(double frameSeconds);
    // Cancels the computer's pending turn; the engine does nothing more afterwards.
    void remove();

    static QList<BilliardsBallModel> buildStandardRack();
    // Pixels per table unit for a view of this size: the table centred with a 6 % margin.
    static double zoomFor(const QSizeF& viewSize, const BilliardsTableConfig& table);

    // Pointer input in table units.
    void onDragStart(QPointF table);
    void onDragUpdate(QPointF table);
    void onDragEnd();
    void onTapDown(QPointF table);

    // Where the cue ball's centre first meets a cushion line or another ball along the direction,
    // clamped to 0.4..12 units.
    double firstCollisionDistance(QPointF origin, QPointF unitDirection) const;
    bool needsPocketNomination() const;
    bool hasBallInHand() const;
    bool canControl() const;

    const BilliardsLocalState& localState() const { return m_state; }
    // Called synchronously with every new local state.
    void setLocalStateListener(std::function<void(const BilliardsLocalState&)> listener);
    BilliardsLocalSnapshot captureLocalSnapshot() const;

    BilliardsPlayMode mode() const { return m_mode; }
    const BilliardsTableConfig& table() const { return m_table; }
    QList<BallView> balls() const;
    std::optional<BallView> ball(int number) const;
    bool isAiming() const { return m_isAiming; }
    bool isPlacingCue() const { return m_isPlacingCue; }
    double aimAngle() const { return m_aimAngle; }
    double aimPower() const { return m_aimPower; }
    bool localShotActive() const { return m_localShotActive; }
    bool breakPending() const { return m_breakPending; }
    bool aiPending() const { return bool(m_aiCancel); }
    // Steps simulated since loading.
    qint64 stepsRun() const { return m_stepsRun; }

    // Moves a ball to a point at rest, on the table.
    void setBallPosition(int number, QPointF point);
    void setBallPocketed(int number, bool pocketed);
    void setBallVelocity(int number, QPointF velocity);
    // Starts a shot of the computer game at this angle and power (0..1), as the player's release does.
    void startLocalShot(double angle, double power);
    // The computer's choice for its shot now: aim angle and power, and whether it banks off a cushion.
    struct AiShot {
        double angle = 0;
        double power = 0;
        bool cushion = false;
        bool fallback = false;
        int target = -1;
        std::optional<int> pocketId;
        QPointF aimPoint;
    };
    AiShot chooseAiShot();
    void placeCueForAi();
    // One-cushion aim points for the cue ball at cue to reach the ghost point.
    QList<QPointF> bankCandidates(QPointF cue, QPointF ghost) const;
    bool pathClear(QPointF from, QPointF to, const std::set<int>& ignored) const;

    // Online play: a full state from the server, a shot it reports, one of its motion snapshots.
    void syncOnlineState(const BilliardsGameModel& model);
    void applyRemoteShotStart(const QJsonObject& shotStart);
    void applySnapshot(const BilliardsSnapshotModel& snapshot);
    const std::optional<BilliardsGameModel>& onlineGame() const { return m_onlineGame; }
    const std::optional<QString>& onlineShotId() const { return m_onlineShotId; }
    int lastSnapshotTick() const { return m_lastSnapshotTick; }
    double smootherLead(int number) const;

    // Called by the world for each side of every contact a ball begins.
    enum class ContactKind { ball, rail, other };
    void registerContact(int ballNumber, ContactKind otherKind, int otherNumber);

private:
    struct Ball {
        int number = 0;
        b2Body* body = nullptr;
        bool pocketed = false;
        BilliardsNetworkMotionSmoother smoother;
    };

    Ball* findBall(int number);
    const Ball* findBall(int number) const;
    void addRails();
    void addBall(const BilliardsBallModel& model);
    void step();
    void applyStopThreshold(Ball& ball);
    void setPocketed(Ball& ball, bool pocketed);
    void setPosition(Ball& ball, QPointF point);
    bool onTable(const Ball& ball) const { return ball.body && !ball.pocketed; }
    QPointF position(const Ball& ball) const;
    double speed(const Ball& ball) const;
    void playImpactSound(const std::function<void(double)>& callback, qint64 intervalMicros, const QString& key,
                         double maximum, double minimum, double speed);
    qint64 nowMicros() const;

    void setState(BilliardsLocalState state);
    QList<int> currentPocketedNumbers() const;
    void updateLocalShot();
    void detectLocalPockets();
    std::optional<int> nearestPocket(QPointF point) const;
    void finishLocalShot();
    void resetLocalRack();
    void respotCue();
    static QString oppositeGroup(const std::optional<QString>& group);
    void applyCueImpulse(double angle, double power);
    bool localNeedsEightPocket() const;
    void updateAim(QPointF pointer);
    void moveCuePreview(QPointF pointer);

    void beginOnlineShot(const std::optional<QString>& id);
    void endOnlineShot();
    void applyAuthoritative(Ball& ball, const BilliardsBallModel& record, bool snap);

    void scheduleAi();
    void runAiTurn();
    double levelNoise() const;
    double levelPower() const;

    QList<BilliardsBallModel> m_initialBalls;
    BilliardsPlayMode m_mode;
    BilliardsSoundCallbacks m_sounds;
    BilliardsEngineServices m_services;
    BilliardsAiDifficulty m_difficulty;
    BilliardsGameOptions m_online;
    BilliardsTableConfig m_table;
    std::optional<BilliardsLocalSnapshot> m_resume;

    // The listener outlives the world that points to it.
    std::unique_ptr<BilliardsContactListener> m_contacts;
    std::unique_ptr<b2World> m_world;
    std::vector<Ball> m_balls; // in insertion order

    BilliardsLocalState m_state;
    std::function<void(const BilliardsLocalState&)> m_stateListener;
    BilliardsEngineServices::Cancel m_aiCancel;

    bool m_loaded = false;
    bool m_removed = false;
    bool m_isAiming = false;
    bool m_isPlacingCue = false;
    double m_aimAngle = 0;
    double m_aimPower = 0;
    bool m_localShotActive = false;
    bool m_breakPending = true;
    bool m_finishSoundPlayed = false;
    std::optional<int> m_firstHitNumber;
    bool m_railAfterContact = false;
    std::set<int> m_railTouchedNumbers;
    std::map<QString, qint64> m_impactSoundTimes;
    QList<BilliardsPocketedBallSnapshot> m_pocketedThisShot;
    std::set<int> m_pocketedBeforeShot;
    double m_settledSeconds = 0;
    double m_stepAccumulator = 0;
    std::optional<BilliardsGameModel> m_onlineGame;
    std::optional<BilliardsGameModel> m_pendingOnlineGame;
    std::optional<QString> m_onlineShotId;
    std::optional<QString> m_lastLocalShotId;
    int m_lastSnapshotTick = -1;
    qint64 m_stepsRun = 0;
};
