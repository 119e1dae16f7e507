/*
 * Plays one shared file at a time through libmpv and turns the engine's signals into a playing
 * flag and a processing state. load() opens the file paused and answers its caller once the engine
 * has loaded it or failed. play() then resumes it, while pauses and endings reach the listener
 * through report(). The flag and state kept here are the engine's last known condition, which the
 * other methods consult.
 */
#include "features/chat/presentation/widgets/music/mpv_music_audio_player.h"

#include "mpv_player.h"

MpvMusicAudioPlayer::MpvMusicAudioPlayer(const QString& audioOutput, const QUrl& serviceBase, QObject* parent)
    : QObject(parent)
    , m_mpv(std::make_unique<MpvPlayer>())
{
    MpvPlayer::Options options;
    options.audioOutput = audioOutput;
    m_ready = m_mpv->initialize(options);
    m_mpv->setServiceBaseUrl(serviceBase);
    connect(m_mpv.get(), &MpvPlayer::fileLoaded, this, [this] {
        m_state = ProcessingState::ready;
        finishLoad(std::nullopt);
    });
    connect(m_mpv.get(), &MpvPlayer::pausedChanged, this, [this](bool paused) {
        // A file that ran to its end counts as not playing, even while the engine is not paused.
        m_playing = !paused && m_state != ProcessingState::completed;
        report();
    });
    connect(m_mpv.get(), &MpvPlayer::ended, this, [this](MpvPlayer::EndReason reason, const QString& error) {
        if (reason == MpvPlayer::EndReason::Error) {
            m_state = ProcessingState::idle;
            m_playing = false;
            // A callback still waiting means the file never opened, so the error belongs to
            // load()'s caller; later errors go to onError.
            if (m_loadDone)
                finishLoad(error.isEmpty() ? QStringLiteral("the file could not be played") : error);
            else if (onError)
                onError(error);
            report();
            return;
        }
        if (reason == MpvPlayer::EndReason::Eof) {
            m_state = ProcessingState::completed;
            m_playing = false;
            report();
        }
    });
}

MpvMusicAudioPlayer::~MpvMusicAudioPlayer()
{
    // The engine is destroyed after this body, so signals sent during its teardown find no
    // listener.
    onState = nullptr;
    onError = nullptr;
    m_loadDone = nullptr;
}

void MpvMusicAudioPlayer::finishLoad(const std::optional<QString>& error)
{
    // The member is emptied before the call, so the callback may start another load without its
    // own callback being lost.
    if (auto done = std::exchange(m_loadDone, nullptr))
        done(error);
}

void MpvMusicAudioPlayer::report()
{
    if (onState)
        onState(m_playing, m_state);
}

void MpvMusicAudioPlayer::load(const QString& url, std::function<void(const std::optional<QString>&)> done)
{
    // A load that is replaced never completes for its caller; the newer one answers.
    m_loadDone = std::move(done);
    if (!m_ready) {
        finishLoad(m_mpv->errorString().isEmpty() ? QStringLiteral("no media player") : m_mpv->errorString());
        return;
    }
    m_state = ProcessingState::loading;
    m_playing = false;
    MpvPlayer::StartOptions start;
    start.paused = true;
    if (!m_mpv->openShared(url, start))
        finishLoad(m_mpv->errorString());
}

void MpvMusicAudioPlayer::setLoopOne(bool loop)
{
    m_mpv->setLooping(loop);
}

void MpvMusicAudioPlayer::seek(qint64 positionMs)
{
    m_mpv->seek(double(positionMs) / 1000.0);
}

std::optional<QString> MpvMusicAudioPlayer::play()
{
    if (!m_ready)
        return m_mpv->errorString();
    // A finished track starts over. Leaving the completed state first lets the next pause change
    // count as playing.
    if (m_state == ProcessingState::completed) {
        m_state = ProcessingState::ready;
        m_mpv->seek(0);
    }
    m_mpv->resume();
    return std::nullopt;
}

void MpvMusicAudioPlayer::pause()
{
    m_mpv->pause();
}

void MpvMusicAudioPlayer::stop()
{
    m_mpv->stop();
    m_state = ProcessingState::idle;
    m_playing = false;
    report();
}

void MpvMusicAudioPlayer::setVolume(double volume)
{
    m_mpv->setVolume(volume * 100.0);
}

qint64 MpvMusicAudioPlayer::positionMs() const
{
    return qint64(m_mpv->position() * 1000.0);
}

std::optional<qint64> MpvMusicAudioPlayer::durationMs() const
{
    const double d = m_mpv->duration();
    // A duration of zero or less means it is not known yet.
    return d > 0 ? std::optional<qint64>(qint64(d * 1000.0)) : std::nullopt;
}

bool MpvMusicAudioPlayer::playing() const
{
    return m_playing;
}

double MpvMusicAudioPlayer::volume() const
{
    return m_mpv->volume() / 100.0;
}
