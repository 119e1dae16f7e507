/*
 * Drives one voice message's playback and keeps the state its view shows: loading, playing,
 * finished, position and length. Changes to the source are gathered into one queued load(), which
 * opens the note paused; toggle() and seekToMs() then act on the open file or open it again. The
 * player's signals feed length, position and end back into that state. m_open tells whether the
 * player holds a file, and it turns false at each end, so the next action must reopen it.
 */
#include "voice_message_player.h"

#include "core/constants/api_url.h"
#include "core/functions/console.h"
#include "mpv_player.h"

#include <QtCore/QTimer>
#include <QtCore/QUrl>

#include <cmath>

namespace {

// Undoes the sRGB gamma of each channel and weights the results by how bright the eye sees them,
// from 0 for black to 1 for white.
double relativeLuminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

VoiceMessagePlayerModel::VoiceMessagePlayerModel(QObject* parent) : QObject(parent), m_player(std::make_unique<MpvPlayer>())
{
    // Reports come from the player this object owns; they stop with it.
    connect(m_player.get(), &MpvPlayer::durationChanged, this, [this](double seconds) {
        m_lengthMs = qint64(std::llround(seconds * 1000));
        emit changed();
    });
    connect(m_player.get(), &MpvPlayer::positionChanged, this, [this](double seconds) {
        // A late report after the end would otherwise move the position away from the 0 that
        // onEnded() has set.
        if (!m_open)
            return;
        m_positionMs = qint64(std::llround(seconds * 1000));
        emit changed();
    });
    connect(m_player.get(), &MpvPlayer::ended, this,
            [this](MpvPlayer::EndReason reason, const QString& error) { onEnded(int(reason), error); });
    scheduleLoad();
}

VoiceMessagePlayerModel::~VoiceMessagePlayerModel() = default;

void VoiceMessagePlayerModel::setAudioUrl(const QString& url)
{
    if (url == m_audioUrl)
        return;
    m_audioUrl = url;
    emit sourceChanged();
    scheduleLoad();
}

void VoiceMessagePlayerModel::setLocalFilePath(const QString& path)
{
    if (path == m_localPath)
        return;
    m_localPath = path;
    emit sourceChanged();
    scheduleLoad();
}

// Turning this off queues the load that a note being sent has put off, which ends its loading
// look.
void VoiceMessagePlayerModel::setSending(bool sending)
{
    if (sending == m_sending)
        return;
    m_sending = sending;
    emit sourceChanged();
    scheduleLoad();
}

void VoiceMessagePlayerModel::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
}

// Part seconds are dropped and negative values count as 0, so 65999 ms shows as "01:05".
QString VoiceMessagePlayerModel::formatDuration(qint64 ms)
{
    const qint64 seconds = qMax<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2").arg((seconds / 60) % 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Light colours give way to the fallback: pure yellow has a luminance of about 0.93 and is
// replaced, while pure red, at about 0.21, is kept.
QColor VoiceMessagePlayerModel::buttonColorFor(const QColor& color)
{
    return relativeLuminance(color) > 0.5 ? kLightColorFallback : color;
}

QString VoiceMessagePlayerModel::sourceFor(const QString& audioUrl, const QString& localFilePath)
{
    return localFilePath.isEmpty() ? audioUrl : QUrl::fromLocalFile(localFilePath).toString();
}

// Properties are set one by one when the view makes the model; the note is loaded once they are.
void VoiceMessagePlayerModel::scheduleLoad()
{
    // Setting the url, the path and the sending flag in one turn therefore causes a single load
    // with their final values.
    if (m_loadQueued)
        return;
    m_loadQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before loading, so a source change made by a listener during load() can queue
        // another one.
        m_loadQueued = false;
        load();
    });
}

void VoiceMessagePlayerModel::load()
{
    // A note being sent stays in the loading look until it is replaced.
    if (m_sending) {
        m_loading = true;
        emit changed();
        return;
    }
    MpvPlayer::Options options;
    options.audioOutput = qEnvironmentVariable("MORVEX_AUDIO_OUTPUT");
    // Opening paused at 0 makes the file ready without sounding it. Opening is not tried when the
    // player could not be initialised.
    if (!m_player->initialize(options) || !open(0, true))
        consolePrint(QStringLiteral("Error loading audio: ") + m_player->errorString());
    // The loading look ends on failure too, because toggle() ignores taps while it lasts; after a
    // failed open the next tap tries to open the note again.
    m_loading = false;
    m_playing = false;
    m_finished = false;
    m_positionMs = 0;
    emit changed();
}

bool VoiceMessagePlayerModel::open(double startSeconds, bool paused)
{
    m_player->setServiceBaseUrl(QUrl(ApiUrl::restBase() + QLatin1Char('/')));
    const MpvPlayer::StartOptions start{startSeconds, paused};
    // A local file takes precedence over the url. The result is stored in m_open, which decides
    // whether later calls resume and seek or must open first.
    const bool ok = m_localPath.isEmpty() ? m_player->openShared(m_audioUrl, start)
                                          : m_player->openLocalFile(m_localPath, start);
    m_open = ok;
    return ok;
}

void VoiceMessagePlayerModel::toggle()
{
    if (m_loading || m_sending)
        return;
    if (m_playing) {
        m_player->pause();
        m_playing = false;
        emit changed();
        return;
    }
    if (m_finished) {
        m_finished = false;
        m_positionMs = 0;
    }
    // A paused file simply resumes. Once it has ended it is opened again at the stored position,
    // so 4500 ms starts at 4.5 s.
    if (m_open) {
        m_player->resume();
    } else if (!open(m_positionMs / 1000.0, false)) {
        consolePrint(QStringLiteral("Error loading audio: ") + m_player->errorString());
    }
    m_playing = true;
    emit changed();
}

void VoiceMessagePlayerModel::seekToMs(qint64 ms)
{
    if (m_loading || m_sending)
        return;
    // Cleared so that the next tap plays from the chosen position and not from 0.
    m_finished = false;
    // The target is held within the note once its length is known: 15000 in a note of 12000 ms
    // becomes 12000. While the length is still 0, the requested value serves as its own upper
    // limit.
    m_positionMs = qBound<qint64>(0, ms, m_lengthMs > 0 ? m_lengthMs : ms);
    // Without an open file the seek opens one at that position, paused unless the note was
    // playing.
    if (m_open)
        m_player->seek(m_positionMs / 1000.0);
    else
        open(m_positionMs / 1000.0, !m_playing);
    emit changed();
}

void VoiceMessagePlayerModel::onEnded(int reason, const QString& error)
{
    m_open = false;
    if (reason == int(MpvPlayer::EndReason::Error))
        consolePrint(QStringLiteral("Error loading audio: ") + error);
    // Only reaching the end of the file resets the state, and only once; other reasons for ending
    // leave the position as it is.
    if (reason != int(MpvPlayer::EndReason::Eof) || m_finished)
        return;
    // Back to the start with the play mark; the next tap plays from 0.
    m_finished = true;
    m_playing = false;
    m_positionMs = 0;
    emit changed();
}
