/*
 * Plays the game's sounds through libmpv, with four players loaded once and shared, and a separate
 * short-lived player for each pawn step. Holders are counted between `initialize` and `dispose`,
 * and the players go when the count reaches zero. Completion callbacks travel from the player's
 * end signal, or from a stop or failure, back to the caller, so code waiting on a sound is not
 * left hanging when it is muted or released.
 */
#include "features/games/ludo/ludo_sound_service.h"

#include "core/widgets/assets.h"

#include "mpv_player.h"

#include <QtCore/QFileInfo>

#include <algorithm>

namespace {

// Keeps at most one pending callback. Ending, restarting, failing to open and releasing all go
// through `finish`, so each callback runs once.
class MpvLudoSoundPlayer : public LudoSoundPlayer {
public:
    ~MpvLudoSoundPlayer() override { release(); }

    bool load(const QString& assetPath) override
    {
        m_path = Assets::filePath(assetPath);
        if (m_path.isEmpty() || !QFileInfo(m_path).isReadable())
            return false;
        MpvPlayer::Options options;
        options.audioOutput = qEnvironmentVariable("MORVEX_AUDIO_OUTPUT");
        m_player = std::make_unique<MpvPlayer>();
        if (!m_player->initialize(options))
            return false;
        // Queued, so the wait that ends may release this player outside libmpv's own signal.
        QObject::connect(m_player.get(), &MpvPlayer::ended, m_player.get(), [this] { finish(); },
                         Qt::QueuedConnection);
        return true;
    }
    void setVolume(double volume) override
    {
        // Maps 0 to 1 onto the player's percentage: 0.5 gives 50, and 1.4 is held at 100.
        if (m_player)
            m_player->setVolume(std::clamp(volume, 0.0, 1.0) * 100.0);
    }
    void play(std::function<void()> finished) override
    {
        finish(); // a sound started again ends the wait on the earlier one
        m_finished = std::move(finished);
        if (!m_player || !m_player->openLocalFile(m_path))
            finish();
    }
    void release() override
    {
        // Destroying the player first also discards an end signal still queued for it; `finish`
        // then reports to whoever was waiting.
        m_player.reset();
        finish();
    }

private:
    void finish()
    {
        // The member is emptied before the call, so a callback that releases this player or starts
        // another sound does not run itself again.
        if (auto done = std::exchange(m_finished, {}))
            done();
    }

    QString m_path;
    std::unique_ptr<MpvPlayer> m_player;
    std::function<void()> m_finished;
};

} // namespace

std::unique_ptr<LudoSoundPlayer> makeMpvLudoSoundPlayer()
{
    return std::make_unique<MpvLudoSoundPlayer>();
}

LudoSoundService& LudoSoundService::instance()
{
    static LudoSoundService service(makeMpvLudoSoundPlayer);
    return service;
}

LudoSoundService::LudoSoundService(PlayerFactory makePlayer) : m_makePlayer(std::move(makePlayer)) {}

LudoSoundService::~LudoSoundService()
{
    *m_alive = false;
    // Step callbacks still run during this release, and the flag cleared just before makes them
    // return without touching the service.
    releaseAll();
}

void LudoSoundService::initialize()
{
    // Counted even if loading fails below, so each call needs its own `dispose`.
    ++m_holders;
    if (m_initialized)
        return;
    m_roll = m_makePlayer();
    m_endMove = m_makePlayer();
    m_win = m_makePlayer();
    m_boing = m_makePlayer();
    const std::pair<LudoSoundPlayer*, const QString*> sounds[] = {
        {m_roll.get(), &kRollDice}, {m_endMove.get(), &kEndMove}, {m_win.get(), &kWin}, {m_boing.get(), &kBoing}};
    // All four must load; the first failure stops the check and everything is released, leaving
    // null players that `play` handles.
    const bool loaded = std::all_of(std::begin(sounds), std::end(sounds),
                                    [](const auto& s) { return s.first && s.first->load(*s.second); });
    if (!loaded) {
        releaseAll();
        return;
    }
    for (const auto& s : sounds)
        s.first->setVolume(1.0);
    m_initialized = true;
}

void LudoSoundService::dispose()
{
    if (m_holders == 0)
        return;
    if (--m_holders == 0)
        releaseAll();
}

void LudoSoundService::releaseAll()
{
    for (auto* p : {&m_roll, &m_endMove, &m_win, &m_boing}) {
        // The pointer is moved out before release, so a callback that plays a sound meanwhile
        // finds no player and completes at once.
        if (auto player = std::move(*p))
            player->release();
    }
    // Emptying the list first means the step callbacks find no entry and cannot erase from it
    // during this loop.
    auto steps = std::move(m_steps);
    m_steps.clear();
    for (auto& step : steps)
        step->release();
    m_initialized = false;
}

void LudoSoundService::play(LudoSoundPlayer* player, std::function<void()> done)
{
    // Muted or unloaded sounds still report completion, immediately and before this call returns.
    if (muted || !player) {
        if (done)
            done();
        return;
    }
    player->play(done ? std::move(done) : [] {});
}

void LudoSoundService::playRollDice(std::function<void()> done)
{
    play(m_roll.get(), std::move(done));
}

void LudoSoundService::playEndMove(std::function<void()> done)
{
    play(m_endMove.get(), std::move(done));
}

void LudoSoundService::playBoing(std::function<void()> done)
{
    play(m_boing.get(), std::move(done));
}

void LudoSoundService::playWin(std::function<void()> done)
{
    play(m_win.get(), std::move(done));
}

void LudoSoundService::playMoveStep()
{
    if (muted)
        return;
    auto player = m_makePlayer();
    if (!player || !player->load(kMoveStep))
        return;
    player->setVolume(1.0);
    LudoSoundPlayer* raw = player.get();
    // Stored before playing, because a failed start runs the callback inside `play`, and it must
    // find the entry to remove it.
    m_steps.push_back(std::move(player));
    const auto alive = m_alive;
    raw->play([this, raw, alive] {
        if (!*alive)
            return;
        const auto it = std::find_if(m_steps.begin(), m_steps.end(), [raw](const auto& p) { return p.get() == raw; });
        if (it == m_steps.end())
            return; // already released with the others
        // Ownership leaves the list before the erase, which keeps the player alive until its
        // release has finished.
        const std::unique_ptr<LudoSoundPlayer> done = std::move(*it);
        m_steps.erase(it);
        done->release();
    });
}
