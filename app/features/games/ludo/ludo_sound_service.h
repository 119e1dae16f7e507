#pragma once
// The ludo sounds for the whole process: dice roll, pawn steps, end of a move, capture and win.
// The screen, the game view and the board each hold the sounds while they are shown; the players
// are shared and counted, and the last holder to let go releases them. One process-wide switch
// silences everything.

#include <QtCore/QString>

#include <functional>
#include <list>
#include <memory>

// One player of one sound file.
class LudoSoundPlayer {
public:
    virtual ~LudoSoundPlayer() = default;
    // Prepares the asset (a path under the program's assets); false when it cannot be played.
    virtual bool load(const QString& assetPath) = 0;
    virtual void setVolume(double volume) = 0;
    // Starts the sound from its beginning; finished runs once, when it has played to its end, was
    // stopped, failed or the player was released.
    virtual void play(std::function<void()> finished) = 0;
    virtual void release() = 0;
};

class LudoSoundService {
public:
    using PlayerFactory = std::function<std::unique_ptr<LudoSoundPlayer>()>;

    static inline const QString kRollDice = QStringLiteral("assets/sounds/Roll_dice.mp3");
    static inline const QString kMoveStep = QStringLiteral("assets/sounds/Move_pawn.mp3");
    static inline const QString kEndMove = QStringLiteral("assets/sounds/end_move.mp3");
    static inline const QString kBoing = QStringLiteral("assets/sounds/boing.mp3");
    static inline const QString kWin = QStringLiteral("assets/sounds/win.mp3");

    // The process's service on libmpv.
    static LudoSoundService& instance();
    // Silences every ludo sound, step sounds included, for every screen.
    static inline bool muted = false;

    explicit LudoSoundService(PlayerFactory makePlayer);
    ~LudoSoundService();

    // One more holder; the first loads the four fixed sounds (a failure leaves them silent and a
    // later holder tries again).
    void initialize();
    // One holder fewer; the last one releases every player.
    void dispose();
    bool isInitialized() const { return m_initialized; }
    int holders() const { return m_holders; }
    int stepPlayers() const { return int(m_steps.size()); }

    // Each runs done (when given) once the sound has finished, or at once when it cannot play.
    void playRollDice(std::function<void()> done = {});
    void playEndMove(std::function<void()> done = {});
    void playBoing(std::function<void()> done = {});
    void playWin(std::function<void()> done = {});
    // A new player per step, so quick steps overlap; each goes when its sound ends.
    void playMoveStep();

private:
    void play(LudoSoundPlayer* player, std::function<void()> done);
    void releaseAll();

    PlayerFactory m_makePlayer;
    std::unique_ptr<LudoSoundPlayer> m_roll;
    std::unique_ptr<LudoSoundPlayer> m_endMove;
    std::unique_ptr<LudoSoundPlayer> m_win;
    std::unique_ptr<LudoSoundPlayer> m_boing;
    std::list<std::unique_ptr<LudoSoundPlayer>> m_steps;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    int m_holders = 0;
    bool m_initialized = false;
};

std::unique_ptr<LudoSoundPlayer> makeMpvLudoSoundPlayer();
