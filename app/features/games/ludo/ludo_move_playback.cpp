/*
 * Plays reported moves by overriding where pawns are drawn, one movement at a time. update() feeds
 * enqueue, which starts playNext when nothing is playing; walk then reschedules itself for each
 * step, and closing ends the movement and starts the next. m_currentId marks the player as busy
 * from playNext until the last delay of closing. The scheduled steps share m_alive, which they
 * check before touching the object.
 */
#include "features/games/ludo/ludo_move_playback.h"

#include "features/games/ludo/ludo_sound_service.h"

LudoMovePlayback::LudoMovePlayback(Scheduler scheduler, LudoSoundService& sounds, std::function<void()> redraw)
    : m_after(std::move(scheduler)), m_sounds(sounds), m_redraw(std::move(redraw))
{
}

// The pending callbacks hold their own reference to the flag, so they can still read it after this
// object is gone.
LudoMovePlayback::~LudoMovePlayback()
{
    *m_alive = false;
}

QString LudoMovePlayback::pieceKey(const QString& userId, int pieceIndex)
{
    return userId + QLatin1Char('-') + QString::number(pieceIndex);
}

// Looks at the last cell only, so passing over a goal cell does not count.
bool LudoMovePlayback::isWinningMove(const LudoMovementModel& movement)
{
    return !movement.pathCells.isEmpty() && ludo_cells::isGoal(movement.pathCells.last());
}

void LudoMovePlayback::start(const LudoGameModel& game, const std::optional<LudoMovementModel>& movement)
{
    m_game = game;
    m_gameId = game.id;
    if (movement && !movement->id.isEmpty())
        m_seen.insert(movement->id);
}

void LudoMovePlayback::update(const LudoGameModel& game, const std::optional<LudoMovementModel>& movement)
{
    m_game = game;
    if (game.id != m_gameId) {
        m_gameId = game.id;
        m_queue.clear();
        m_seen.clear();
        m_overrides.clear();
        m_currentId.reset();
    }
    // Must follow the reset above, or a new game's first movement would be cleared along with the
    // old queue.
    enqueue(movement);
    // Overrides are left alone during playback, since one that happens to match the state may
    // still be needed by the walk.
    if (!m_currentId)
        cleanupMatchingOverrides();
}

std::optional<int> LudoMovePlayback::overrideFor(const QString& key) const
{
    const auto it = m_overrides.constFind(key);
    return it == m_overrides.cend() ? std::nullopt : std::optional<int>(*it);
}

void LudoMovePlayback::enqueue(const std::optional<LudoMovementModel>& movement)
{
    // A movement without an id cannot be recognised when it comes again, so it is never played.
    if (!movement || movement->id.isEmpty() || m_seen.contains(movement->id))
        return;
    m_seen.insert(movement->id);
    // Held at the start of its walk even when a newer state already shows it at the end.
    if (!movement->pathCells.isEmpty())
        m_overrides.insert(pieceKey(movement->playerId, movement->pieceIndex), movement->pathCells.first());
    m_queue.enqueue(*movement);
    if (!m_currentId)
        playNext();
}

void LudoMovePlayback::playNext()
{
    if (m_queue.isEmpty()) {
        m_currentId.reset();
        return;
    }
    const LudoMovementModel m = m_queue.dequeue();
    m_currentId = m.id;
    const QString key = pieceKey(m.playerId, m.pieceIndex);
    if (!m.pathCells.isEmpty()) {
        m_overrides.insert(key, m.pathCells.first());
        // Captured pawns are held where the path ends until closing releases them, even if the
        // state already has them back at their start.
        for (const LudoCapturedPieceModel& c : m.captured)
            m_overrides.insert(pieceKey(c.playerId, c.pieceIndex), m.pathCells.last());
        m_redraw();
    }
    // Begins at 1 because the first cell was shown just above.
    walk(m, 1, m_alive);
}

// For the path 10, 11, 12 it shows 11 at once and 12 after 300 ms, and calls closing after 600 ms.
// An empty or one-cell path goes straight to closing.
void LudoMovePlayback::walk(const LudoMovementModel& m, int step, std::shared_ptr<bool> alive)
{
    if (!*alive)
        return;
    if (step >= m.pathCells.size()) {
        closing(m, alive);
        return;
    }
    m_sounds.playMoveStep();
    m_overrides.insert(pieceKey(m.playerId, m.pieceIndex), m.pathCells[step]);
    m_redraw();
    // The movement is captured by copy, because the reference would not outlive this call.
    m_after(kStepMs, [this, m, step, alive] { walk(m, step + 1, alive); });
}

// Nothing settles until the sound service calls settle. The captured pawns are released 200 ms
// later, and after another 150 ms the movement ends.
void LudoMovePlayback::closing(const LudoMovementModel& m, std::shared_ptr<bool> alive)
{
    auto settle = [this, m, alive] {
        if (!*alive)
            return;
        m_after(kAfterSoundMs, [this, m, alive] {
            if (!*alive)
                return;
            if (!m.pathCells.isEmpty())
                m_overrides.insert(pieceKey(m.playerId, m.pieceIndex), m.pathCells.last());
            for (const LudoCapturedPieceModel& c : m.captured)
                m_overrides.remove(pieceKey(c.playerId, c.pieceIndex));
            m_redraw();
            m_after(kSettleMs, [this, alive] {
                if (!*alive)
                    return;
                m_currentId.reset();
                cleanupMatchingOverrides();
                m_redraw();
                if (!m_queue.isEmpty())
                    playNext();
            });
        });
    };
    // A win comes before a capture, so a move that does both plays only the win sound.
    if (isWinningMove(m))
        m_sounds.playWin(settle);
    else if (!m.captured.isEmpty())
        m_sounds.playBoing(settle);
    else
        m_sounds.playEndMove(settle);
}

// Drops an override once the state shows the pawn on the same cell, so removing it causes no jump.
// Others stay until a later state agrees.
void LudoMovePlayback::cleanupMatchingOverrides()
{
    for (auto it = m_overrides.begin(); it != m_overrides.end();) {
        // User ids may hold "-" themselves: the piece index follows the last one.
        const qsizetype dash = it.key().lastIndexOf(QLatin1Char('-'));
        bool isNumber = false;
        // "a-b-2" gives user "a-b" and index 2; a key with no user id before the dash is left
        // alone.
        const int index = dash > 0 ? it.key().mid(dash + 1).toInt(&isNumber, 10) : 0;
        bool settled = false;
        if (isNumber) {
            if (const LudoPlayerModel* player = m_game.player(it.key().left(dash))) {
                const auto piece = std::find_if(player->pieces.cbegin(), player->pieces.cend(),
                                                [index](const LudoPieceModel& p) { return p.index == index; });
                settled = piece != player->pieces.cend() && piece->displayCell() == std::optional<int>(it.value());
            }
        }
        it = settled ? m_overrides.erase(it) : std::next(it);
    }
}
