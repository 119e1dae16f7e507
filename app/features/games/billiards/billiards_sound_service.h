#pragma once
// The table's sounds for one opening of the billiards screen: cue strike, ball clacks, cushion
// knocks, pocket drops and the end of a game. Clacks and knocks come in bursts, so they rotate
// over several players, follow the impact's strength, and are dropped when they come too soon
// after the previous one of their kind.

#include <QtCore/QString>

#include <functional>
#include <memory>
#include <vector>

// One player of one sound file.
class BilliardsSoundPlayer {
public:
    virtual ~BilliardsSoundPlayer() = default;
    // Prepares the asset (a path under the program's assets); false when it cannot be played.
    virtual bool load(const QString& assetPath) = 0;
    virtual bool setVolume(double volume) = 0;
    virtual bool setSpeed(double speed) = 0;
    // Stops what plays and starts the sound again from its beginning.
    virtual void playFromStart() = 0;
    virtual void release() = 0;
};

class BilliardsSoundService {
public:
    using PlayerFactory = std::function<std::unique_ptr<BilliardsSoundPlayer>()>;

    static constexpr qint64 kBallGapMicros = 28000;
    static constexpr qint64 kCushionGapMicros = 42000;

    // Creates the ten players; nothing is loaded yet. The clock is monotonic, in microseconds.
    BilliardsSoundService(const PlayerFactory& makePlayer, std::function<qint64()> monotonicMicros);
    ~BilliardsSoundService();

    // Loads the sounds; a failure leaves the service silent for good.
    void initialize();
    void dispose();
    bool isInitialized() const { return m_initialized; }

    bool muted = false;

    void playShot();
    void playCollision(double intensity);
    void playCushion(double intensity);
    void playPocket();
    void playFinish();

private:
    void play(BilliardsSoundPlayer& player, double volume);
    std::vector<BilliardsSoundPlayer*> all() const;

    std::unique_ptr<BilliardsSoundPlayer> m_shot;
    std::vector<std::unique_ptr<BilliardsSoundPlayer>> m_balls;
    std::vector<std::unique_ptr<BilliardsSoundPlayer>> m_cushions;
    std::vector<std::unique_ptr<BilliardsSoundPlayer>> m_pockets;
    std::unique_ptr<BilliardsSoundPlayer> m_finish;
    std::function<qint64()> m_clock;
    int m_ballIndex = 0;
    int m_cushionIndex = 0;
    int m_pocketIndex = 0;
    // None until the first sound of the kind.
    qint64 m_lastBall = 0;
    qint64 m_lastCushion = 0;
    bool m_ballPlayed = false;
    bool m_cushionPlayed = false;
    bool m_initialized = false;
    bool m_disposed = false;
};

// A player on libmpv for the program's own sound files.
std::unique_ptr<BilliardsSoundPlayer> makeMpvBilliardsSoundPlayer();
