/*
 * Plays the table's sounds through a fixed pool of players that the constructor creates,
 * initialize loads and sets up, and dispose releases for good. Each public play method picks a
 * player and a volume and passes both to play, which drops the sound while the service is muted,
 * not initialised or disposed. Clacks and knocks first pass a time check against the clock given
 * to the constructor. The player implementation used by the program wraps one mpv player per sound
 * file.
 */
#include "features/games/billiards/billiards_sound_service.h"

#include "core/widgets/assets.h"

#include "mpv_player.h"

#include <QtCore/QFileInfo>

#include <algorithm>

namespace {

const QString kCueHit = QStringLiteral("assets/sounds/billiards_cue_hit.mp3");
const QString kClack = QStringLiteral("assets/sounds/billiards_ball_clack.mp3");
const QString kPocket = QStringLiteral("assets/sounds/billiards_pocket.mp3");
const QString kWin = QStringLiteral("assets/sounds/win.mp3");

// Cuts an impact's strength to 0..1, so the volume formulas below stay within their intended
// ranges.
double normalized(double intensity)
{
    return std::clamp(intensity, 0.0, 1.0);
}

class MpvBilliardsSoundPlayer : public BilliardsSoundPlayer {
public:
    bool load(const QString& assetPath) override
    {
        m_path = Assets::filePath(assetPath);
        // An unreadable file fails before any mpv player exists; m_player stays null and the other
        // methods test for that.
        if (m_path.isEmpty() || !QFileInfo(m_path).isReadable())
            return false;
        MpvPlayer::Options options;
        options.audioOutput = qEnvironmentVariable("MORVEX_AUDIO_OUTPUT");
        m_player = std::make_unique<MpvPlayer>();
        return m_player->initialize(options);
    }
    // The sound service speaks in fractions of the file's own level; the player in percent.
    bool setVolume(double volume) override
    {
        // Volume can be set only after a successful load. A fraction of 0.72 becomes 72 percent.
        if (!m_player || !m_player->isInitialized())
            return false;
        m_player->setVolume(std::clamp(volume, 0.0, 1.0) * 100.0);
        return true;
    }
    bool setSpeed(double speed) override { return m_player && m_player->setSpeed(speed); }
    // Opening the file again replaces what plays and starts at its beginning.
    void playFromStart() override
    {
        if (m_player)
            m_player->openLocalFile(m_path);
    }
    void release() override { m_player.reset(); }

private:
    QString m_path;
    std::unique_ptr<MpvPlayer> m_player;
};

} // namespace

std::unique_ptr<BilliardsSoundPlayer> makeMpvBilliardsSoundPlayer()
{
    return std::make_unique<MpvBilliardsSoundPlayer>();
}

// The pool sizes 4, 2 and 2 must match the modulo in playCollision, playCushion and playPocket.
// The factory must not return null, since the players are used unchecked.
BilliardsSoundService::BilliardsSoundService(const PlayerFactory& makePlayer, std::function<qint64()> monotonicMicros)
    : m_clock(std::move(monotonicMicros))
{
    m_shot = makePlayer();
    for (int i = 0; i < 4; ++i)
        m_balls.push_back(makePlayer());
    for (int i = 0; i < 2; ++i)
        m_cushions.push_back(makePlayer());
    for (int i = 0; i < 2; ++i)
        m_pockets.push_back(makePlayer());
    m_finish = makePlayer();
}

BilliardsSoundService::~BilliardsSoundService()
{
    dispose();
}

std::vector<BilliardsSoundPlayer*> BilliardsSoundService::all() const
{
    std::vector<BilliardsSoundPlayer*> out{m_shot.get()};
    for (const auto* list : {&m_balls, &m_cushions, &m_pockets}) {
        for (const auto& p : *list)
            out.push_back(p.get());
    }
    out.push_back(m_finish.get());
    return out;
}

void BilliardsSoundService::initialize()
{
    if (m_initialized || m_disposed)
        return;
    // The && chain stops at the first failure, so no further file is loaded once one has failed.
    bool ok = m_shot->load(kCueHit) && m_finish->load(kWin);
    for (auto& p : m_balls)
        ok = ok && p->load(kClack);
    for (auto& p : m_cushions)
        ok = ok && p->load(kClack);
    for (auto& p : m_pockets)
        ok = ok && p->load(kPocket);
    if (!ok)
        return;
    // Levels and speed come after loading because the mpv player refuses them until it is
    // initialised. The speed is set once here, while play sets the volume anew for each sound.
    ok = m_shot->setVolume(0.72) && m_finish->setVolume(0.9);
    for (auto& p : m_balls)
        ok = ok && p->setVolume(0.6);
    // The knock is the clack slowed down, which also lowers its pitch.
    for (auto& p : m_cushions)
        ok = ok && p->setVolume(0.35) && p->setSpeed(0.82);
    for (auto& p : m_pockets)
        ok = ok && p->setVolume(0.86);
    if (ok)
        m_initialized = true;
}

void BilliardsSoundService::dispose()
{
    if (m_disposed)
        return;
    // Marked before the players are released, so no later call can reach one of them. The flag
    // also makes the destructor's call harmless after an explicit dispose.
    m_disposed = true;
    m_initialized = false;
    for (BilliardsSoundPlayer* p : all())
        p->release();
}

void BilliardsSoundService::play(BilliardsSoundPlayer& player, double volume)
{
    if (muted || !m_initialized || m_disposed)
        return;
    // The volume goes first, or the sound would begin at the level of the player's previous hit.
    player.setVolume(volume);
    player.playFromStart();
}

void BilliardsSoundService::playShot()
{
    play(*m_shot, 0.72);
}

void BilliardsSoundService::playFinish()
{
    play(*m_finish, 0.9);
}

void BilliardsSoundService::playPocket()
{
    // Taking turns lets one drop ring out while the next begins, as playFromStart cuts off
    // whatever its own player is playing.
    BilliardsSoundPlayer& player = *m_pockets[size_t(m_pocketIndex % 2)];
    ++m_pocketIndex;
    play(player, 0.86);
}

void BilliardsSoundService::playCollision(double intensity)
{
    const qint64 now = m_clock();
    // Dropped clacks do not move m_lastBall: with hits at 0, 20000 and 30000 microseconds the
    // second is dropped and the third plays. The flag lets the first clack through even when the
    // clock has barely started.
    if (m_ballPlayed && now - m_lastBall < kBallGapMicros)
        return;
    m_ballPlayed = true;
    m_lastBall = now;
    BilliardsSoundPlayer& player = *m_balls[size_t(m_ballIndex % 4)];
    ++m_ballIndex;
    // Volume runs from 0.2 for the softest touch to 0.78 for the hardest; an intensity of 0.5
    // gives 0.49.
    play(player, 0.2 + 0.58 * normalized(intensity));
}

void BilliardsSoundService::playCushion(double intensity)
{
    const qint64 now = m_clock();
    // Knocks have their own timer and a longer gap, so a clack never suppresses a knock.
    if (m_cushionPlayed && now - m_lastCushion < kCushionGapMicros)
        return;
    m_cushionPlayed = true;
    m_lastCushion = now;
    BilliardsSoundPlayer& player = *m_cushions[size_t(m_cushionIndex % 2)];
    ++m_cushionIndex;
    // Quieter than a clack of equal strength: 0.12 to 0.46, with 0.29 at half intensity.
    play(player, 0.12 + 0.34 * normalized(intensity));
}
