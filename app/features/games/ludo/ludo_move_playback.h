#pragma once
// Shows each move the server reports as a walk: the moving pawn goes cell by cell along the
// movement's path with a step sound, captured pawns wait on the capture cell, a closing sound
// plays and then the pawns settle where the server's state puts them. Movements play one at a
// time, in arrival order, each id at most once; a move seen again as the state's "lastMove" does
// not play twice. The board draws a pawn on its override cell while it has one.

#include "features/games/ludo/ludo_game_model.h"

#include <QtCore/QHash>
#include <QtCore/QQueue>
#include <QtCore/QSet>

#include <functional>
#include <memory>
#include <optional>

class LudoSoundService;

class LudoMovePlayback {
public:
    static constexpr int kStepMs = 300;
    static constexpr int kAfterSoundMs = 200;
    static constexpr int kSettleMs = kStepMs / 2;

    // Runs the function once after the given milliseconds (a timer in the view, a fake in tests).
    using Scheduler = std::function<void(int ms, std::function<void()>)>;

    LudoMovePlayback(Scheduler scheduler, LudoSoundService& sounds, std::function<void()> redraw);
    ~LudoMovePlayback();

    // The key of a pawn: its owner's user id, "-" and the piece index.
    static QString pieceKey(const QString& userId, int pieceIndex);
    static bool isWinningMove(const LudoMovementModel& movement);

    // The board opens: a movement already there is marked seen, not played.
    void start(const LudoGameModel& game, const std::optional<LudoMovementModel>& movement);
    // New inputs: a new game id discards everything; a new movement is queued.
    void update(const LudoGameModel& game, const std::optional<LudoMovementModel>& movement);

    std::optional<int> overrideFor(const QString& key) const;
    const QHash<QString, int>& overrides() const { return m_overrides; }
    bool isPlaying() const { return m_currentId.has_value(); }
    int queued() const { return int(m_queue.size()); }

private:
    void enqueue(const std::optional<LudoMovementModel>& movement);
    void playNext();
    void walk(const LudoMovementModel& m, int step, std::shared_ptr<bool> alive);
    void closing(const LudoMovementModel& m, std::shared_ptr<bool> alive);
    void cleanupMatchingOverrides();

    Scheduler m_after;
    LudoSoundService& m_sounds;
    std::function<void()> m_redraw;
    LudoGameModel m_game;
    QQueue<LudoMovementModel> m_queue;
    QSet<QString> m_seen;
    QHash<QString, int> m_overrides;
    std::optional<QString> m_currentId;
    std::optional<QString> m_gameId;
    // Cleared when the board goes: pending steps of a walk then stop.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
