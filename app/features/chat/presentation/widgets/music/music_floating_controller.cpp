/*
 * Keeps a local player in step with the shared music record and, for the music's owner, keeps a
 * play-all queue moving. update() takes in each new record: a changed link is loaded, a changed
 * mode, pause or position is applied to the loaded track. Player states come back through
 * onPlayerState(), which drives the owner's volume pulse and reacts to a track's end. An advance
 * does not load the next track itself: it shares the link, and playback follows when a record with
 * that link arrives in update(). Late callbacks are checked against the object's lifetime, a
 * generation or the queue session id.
 */
#include "features/chat/presentation/widgets/music/music_floating_controller.h"

#include "core/diagnostics/music_upload_log.h"
#include "core/functions/console.h"
#include "features/chat/presentation/widgets/music/music_link_cubit.h"
#include "features/chat/presentation/widgets/music/music_playback_queue_store.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

QString MusicAudioPlayer::processingStateName(ProcessingState state)
{
    switch (state) {
    case ProcessingState::idle:
        return QStringLiteral("idle");
    case ProcessingState::loading:
        return QStringLiteral("loading");
    case ProcessingState::ready:
        return QStringLiteral("ready");
    case ProcessingState::completed:
        return QStringLiteral("completed");
    }
    // Reached just for a value outside the enum, since the switch covers its four names.
    return QStringLiteral("idle");
}

MusicFloatingController::Hooks MusicFloatingController::Hooks::desktop(QObject* context)
{
    Hooks h;
    h.now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    // Guards both moments: no timer is started once the context is gone, and Qt drops a started
    // one if the context is destroyed before it fires.
    QPointer<QObject> ctx(context);
    h.after = [ctx](int ms, std::function<void()> fn) {
        if (ctx)
            QTimer::singleShot(ms, ctx.data(), std::move(fn));
    };
    h.log = [](const QString& line) { consolePrint(line); };
    return h;
}

MusicFloatingController::MusicFloatingController(std::unique_ptr<MusicAudioPlayer> player,
                                                 std::shared_ptr<DesktopMusicLinkCubit> cubit, Hooks hooks,
                                                 const MusicStateModel& initial, bool speakerOff, QObject* parent)
    : QObject(parent)
    , m_player(std::move(player))
    , m_cubit(std::move(cubit))
    , m_hooks(std::move(hooks))
    , m_shown(initial)
    , m_isMuted(speakerOff)
{
    log(QStringLiteral("initState: URL=%1, paused=%2")
            .arg(initial.link.value_or(QStringLiteral("null")), initial.isPaused() ? QStringLiteral("true")
                                                                                    : QStringLiteral("false")));
    applySpeakerVolume();
    // The weak pointer expires with this object, so a callback arriving later stops before it
    // touches a member.
    std::weak_ptr<bool> alive = m_alive;
    m_player->onState = [this, alive](bool playing, MusicAudioPlayer::ProcessingState state) {
        if (alive.lock())
            onPlayerState(playing, state);
    };
    m_player->onError = [this, alive](const QString& error) {
        if (!alive.lock())
            return;
        log(QStringLiteral("playbackEvent ERROR: ") + error);
        MusicUploadLog::playerError(QStringLiteral("playback-event-error"),
                                    {{QStringLiteral("snapshot"), floatingPlayerSnapshot()}}, error);
    };
    // Comes last because a load may answer before it returns, and its callback needs the hooks,
    // volume and player callbacks in place.
    initPlayer();
}

MusicFloatingController::~MusicFloatingController()
{
    log(QStringLiteral("dispose"));
    *m_alive = false;
    // A pulse tick already scheduled no longer matches and ends without effect.
    ++m_pulseGeneration;
    // The last pulse may have left the owner's level at 0.5, and no further tick will lower it.
    if (m_ownerUsername && m_hooks.volumeChange)
        m_hooks.volumeChange(*m_ownerUsername, 0);
    if (m_player) {
        // Cleared so that the player cannot report into a half-destroyed controller while it is
        // torn down.
        m_player->onState = nullptr;
        m_player->onError = nullptr;
    }
}

void MusicFloatingController::log(const QString& line) const
{
    if (m_hooks.log)
        m_hooks.log(QStringLiteral("[MusicPlayer] ") + line);
}

bool MusicFloatingController::hasControl() const
{
    const auto me = m_hooks.currentUserId ? m_hooks.currentUserId(m_shown.isMeeting) : std::nullopt;
    // Both ids must be known: a missing user or a record without an owner means no control.
    return me && m_shown.userId && *m_shown.userId == *me;
}

qint64 MusicFloatingController::_safePlaybackPosition(qint64 ms) const
{
    if (ms <= 0)
        return 0;
    const std::optional<qint64> duration = m_player->durationMs();
    // Without a known duration there is nothing to check against, so the position is passed on as
    // it is.
    if (!duration || *duration <= 0)
        return ms;
    // A repeated track wraps around: 250000 ms into a track of 180000 ms gives 70000 ms, where a
    // loop running since the start would be.
    if (m_shown.playbackMode == MusicPlaybackMode::repeatOne)
        return ((ms % *duration) + *duration) % *duration;
    // Without repeat, a position at or past the end starts the track over: 250000 ms of 180000 ms
    // gives 0.
    return ms >= *duration ? 0 : ms;
}

void MusicFloatingController::applySpeakerVolume()
{
    const auto me = m_hooks.currentUserId ? m_hooks.currentUserId(m_shown.isMeeting) : std::nullopt;
    const QStringList queue = m_hooks.speakerQueue ? m_hooks.speakerQueue(m_shown.isMeeting) : QStringList();
    // Turning the speaker off silences the music just for a known user outside the speaker queue.
    // Someone in the queue still hears it, and so does a user whose id is unknown. The track keeps
    // running at volume 0, so its position and completion stay right.
    const bool silent = m_isMuted && me && !queue.contains(*me);
    m_player->setVolume(silent ? 0.0 : 1.0);
}

void MusicFloatingController::setSpeakerOff(bool off)
{
    m_isMuted = off;
    applySpeakerVolume();
}

void MusicFloatingController::applyPlaybackMode()
{
    // In play-all the track has to reach its end, because the completed state is what starts the
    // advance; a looping file would hold the queue on one track.
    m_player->setLoopOne(m_shown.playbackMode == MusicPlaybackMode::repeatOne);
    log(QStringLiteral("playbackMode applied: ") + musicPlaybackModeCode(m_shown.playbackMode));
}

void MusicFloatingController::startPlayback(const QString& tag)
{
    // The speaker queue may have changed since the last start, so the volume is worked out again
    // each time.
    applySpeakerVolume();
    if (const auto error = m_player->play()) {
        log(tag + QStringLiteral(" play ERROR: ") + *error);
        MusicUploadLog::playerError(tag + QStringLiteral("-play-error"),
                                    {{QStringLiteral("snapshot"), floatingPlayerSnapshot()}}, *error);
    }
    // Corrected by the player's next state when playing did not start.
    if (!m_isPlayingFlag) {
        m_isPlayingFlag = true;
        emit playingChanged();
    }
}

void MusicFloatingController::initPlayer()
{
    m_currentUrl = m_shown.link;
    // With nothing to load, initialisation is finished at once, and a link in a later update() is
    // loaded directly instead of being held back.
    if (!m_shown.hasLink()) {
        m_isInit = true;
        applyPendingState();
        return;
    }
    const QString url = *m_currentUrl;
    // Each load takes the next number. An answer whose number is no longer the latest must not
    // seek or start the player, which by then holds another file.
    const int generation = ++m_loadGeneration;
    std::weak_ptr<bool> alive = m_alive;
    m_player->load(url, [this, alive, url, generation](const std::optional<QString>& error) {
        if (!alive.lock())
            return;
        if (error) {
            log(QStringLiteral("initPlayer ERROR: ") + *error);
        } else if (generation == m_loadGeneration) {
            applyPlaybackMode();
            // The record shown now: it may be newer than the one the load started with.
            const MusicStateModel& r = m_shown;
            const qint64 pausePosition = r.pausePosition.value_or(0);
            // Without a start time there is no elapsed time to add, so playback begins at the
            // front.
            if (!r.startTime || *r.startTime <= 0) {
                startPlayback(QStringLiteral("initPlayer-from-start"));
                log(QStringLiteral("initPlayer: Playing from start"));
            } else if (r.isPaused()) {
                // The file was opened paused, so a seek is enough; play() is not called and
                // nothing is heard.
                const qint64 at = _safePlaybackPosition(pausePosition);
                m_player->seek(at);
                log(QStringLiteral("initPlayer: Paused at %1ms").arg(at));
            } else {
                // Joins a running track where the others are: with a saved position of 60000 ms
                // and a start 30000 ms ago, the target is 90000 ms. In a track of 80000 ms that
                // becomes 10000 ms when repeating and 0 otherwise. If the local clock is behind
                // and the sum falls below zero, the track begins at 0.
                const qint64 offset = m_hooks.now() - *r.startTime;
                const qint64 at = _safePlaybackPosition(pausePosition + offset);
                m_player->seek(at);
                startPlayback(QStringLiteral("initPlayer-with-startTime"));
                log(QStringLiteral("initPlayer: Playing from %1ms (offset=%2ms, pausePos=%3ms)")
                        .arg(at)
                        .arg(offset)
                        .arg(pausePosition));
            }
            _handleActiveMusicBroadcast(url);
        }
        // Set after a failed load too; otherwise later records would stay pending and a new link
        // would never be tried.
        m_isInit = true;
        // Records that came during the load need no replay, because the branches above read
        // m_shown, which already holds the newest one.
        m_pending.reset();
        // A different link that arrived during the first load is loaded now rather than lost.
        if (m_shown.link != m_currentUrl && m_shown.hasLink()) {
            // Set before the load, since loadUpdatedUrl() drops an answer whose link is not the
            // current one.
            m_currentUrl = m_shown.link;
            loadUpdatedUrl(*m_currentUrl);
        }
    });
}

void MusicFloatingController::applyPendingState()
{
    if (!m_pending)
        return;
    // The pending record merely marks that something arrived; what gets applied is m_shown, which
    // update() sets at the same time.
    m_pending.reset();
    applyStateToPlayer();
}

void MusicFloatingController::applyStateToPlayer()
{
    const MusicStateModel& r = m_shown;
    if (r.isPaused()) {
        const qint64 position = r.pausePosition.value_or(0);
        m_player->seek(_safePlaybackPosition(position));
        if (m_player->playing())
            m_player->pause();
        log(QStringLiteral("applyState: paused at %1ms").arg(position));
        return;
    }
    // Seeks before starting, so that nothing is heard from the old position. Without a saved
    // position the track goes on from where it stands.
    if (r.pausePosition) {
        log(QStringLiteral("applyState: seeking to pausePosition=%1ms before resume").arg(*r.pausePosition));
        m_player->seek(_safePlaybackPosition(*r.pausePosition));
    }
    // A track already playing needs no second start; the seek above has moved it.
    if (!m_player->playing())
        startPlayback(QStringLiteral("applyState"));
    log(QStringLiteral("applyState: resumed"));
}

void MusicFloatingController::update(const MusicStateModel& record)
{
    // Copied before it is overwritten: the changes of mode, pause and position, and the owner of
    // music that was closed, are judged by the old record.
    const MusicStateModel previous = m_shown;
    m_shown = record;
    emit shownChanged();
    // Until the first load has answered, the player has no file to seek or start, so the record is
    // just kept; the load's callback picks it up from m_shown.
    if (!m_isInit) {
        m_pending = record;
        return;
    }
    if (record.link == m_currentUrl) {
        if (record.playbackMode != previous.playbackMode) {
            applyPlaybackMode();
            // A switch to play-all on the same link has to start preparing the next track here, as
            // no load will follow to do it.
            if (m_currentUrl && !m_currentUrl->isEmpty())
                _handleActiveMusicBroadcast(*m_currentUrl);
        }
        // A record that repeats the same pause state and position leaves the player alone; seeking
        // on each copy would make the sound jump.
        if (record.paused != previous.paused || record.pausePosition != previous.pausePosition)
            applyStateToPlayer();
        return;
    }
    // Changed before anything else, so that the answer of a load still running for the old link no
    // longer matches. This also covers closed music, which starts no new load and so leaves the
    // generation unchanged.
    m_currentUrl = record.link;
    // Forgets the last completion, so that a link which comes round again in the queue can
    // complete and advance once more.
    m_lastCompletedUrl.reset();
    m_lastCompletedQueueSessionId.reset();
    if (record.hasLink()) {
        loadUpdatedUrl(*record.link);
        return;
    }
    // The record that closes the music may name no owner, so the previous one decides whose queue
    // ends. Other listeners leave the store untouched.
    const auto me = m_hooks.currentUserId ? m_hooks.currentUserId(previous.isMeeting) : std::nullopt;
    if (me && previous.userId == me)
        MusicPlaybackQueueStore::instance().clearFor(previous.isMeeting, previous.userId);
    m_player->setLoopOne(false);
    m_player->stop();
}

void MusicFloatingController::loadUpdatedUrl(const QString& url)
{
    const int generation = ++m_loadGeneration;
    std::weak_ptr<bool> alive = m_alive;
    m_player->load(url, [this, alive, url, generation](const std::optional<QString>& error) {
        // A newer link that arrived during the load wins.
        if (!alive.lock() || generation != m_loadGeneration || m_currentUrl != url)
            return;
        if (error) {
            log(QStringLiteral("didUpdateWidget URL error: ") + *error);
            return;
        }
        // Mode and position are set for each newly loaded file, from m_shown, since the record may
        // have changed during the load. The queue is told last, once the track is in place.
        applyPlaybackMode();
        applyStateToPlayer();
        _handleActiveMusicBroadcast(url);
    });
}

void MusicFloatingController::onPlayerState(bool playing, MusicAudioPlayer::ProcessingState state)
{
    // startPlayback() and a tap on the button may have set the flag already; the signal goes out
    // just for a real change.
    if (playing != m_isPlayingFlag) {
        m_isPlayingFlag = playing;
        log(QStringLiteral("playerState changed: playing=") + (playing ? QStringLiteral("true") : QStringLiteral("false")));
        emit playingChanged();
    }
    // Looked up until a name is found, as it may not be known when the first state arrives;
    // afterwards the found name is kept.
    if (!m_ownerUsername)
        resolveOwnerUsername();
    if (m_ownerUsername) {
        // Retires the ticks scheduled by an earlier state. Without it, each report while playing
        // would add another chain of timers and the pulse would run unevenly.
        ++m_pulseGeneration;
        if (playing) {
            // The pulse starts high at 0.5, so the first tick lowers it to 0 and the next raises
            // it again.
            m_pulseHigh = true;
            const int generation = m_pulseGeneration;
            std::weak_ptr<bool> alive = m_alive;
            m_hooks.after(kPulseMs, [this, alive, generation] {
                if (alive.lock())
                    pulseTick(generation);
            });
            if (m_hooks.volumeChange)
                m_hooks.volumeChange(*m_ownerUsername, 0.5);
        } else if (m_hooks.volumeChange) {
            m_hooks.volumeChange(*m_ownerUsername, 0);
        }
    }
    if (state == MusicAudioPlayer::ProcessingState::completed)
        _handlePlaybackCompleted();
}

void MusicFloatingController::pulseTick(int generation)
{
    if (generation != m_pulseGeneration)
        return;
    if (m_isPlayingFlag && m_ownerUsername) {
        m_pulseHigh = !m_pulseHigh;
        if (m_hooks.volumeChange)
            m_hooks.volumeChange(*m_ownerUsername, m_pulseHigh ? 0.5 : 0);
    }
    // The chain goes on as long as its generation stands. A tick that finds the playing flag off
    // skips the change of level but still schedules the next one; the next player state ends the
    // chain by raising the generation.
    std::weak_ptr<bool> alive = m_alive;
    m_hooks.after(kPulseMs, [this, alive, generation] {
        if (alive.lock())
            pulseTick(generation);
    });
}

void MusicFloatingController::resolveOwnerUsername()
{
    if (!m_shown.userId)
        return;
    const auto me = m_hooks.currentUserId ? m_hooks.currentUserId(m_shown.isMeeting) : std::nullopt;
    if (me && *me == *m_shown.userId) {
        if (m_hooks.currentUsername)
            m_ownerUsername = m_hooks.currentUsername(m_shown.isMeeting);
        return;
    }
    if (m_hooks.usernameOf)
        m_ownerUsername = m_hooks.usernameOf(m_shown.isMeeting, *m_shown.userId);
}

void MusicFloatingController::closeTapped()
{
    log(QStringLiteral("Close tapped"));
    if (m_cubit)
        m_cubit->closeMusic(m_shown.isMeeting);
}

void MusicFloatingController::playPauseTapped()
{
    // Read before the player is paused or resumed, so the position passed on is the one at the
    // tap.
    const qint64 position = m_player->positionMs();
    log(QStringLiteral("Play/Pause tapped. isPlaying=%1, pos=%2ms")
            .arg(m_isPlayingFlag ? QStringLiteral("true") : QStringLiteral("false"))
            .arg(position));
    if (m_isPlayingFlag) {
        m_player->pause();
        // Set without waiting for the player, so the button changes at once; a report that comes
        // afterwards finds the flag equal and emits nothing.
        m_isPlayingFlag = false;
        emit playingChanged();
        if (m_cubit)
            m_cubit->pauseMusic(position, m_shown.isMeeting);
    } else {
        startPlayback(QStringLiteral("manual-resume"));
        if (m_cubit)
            m_cubit->resumeMusic(position, m_shown.isMeeting);
    }
}

void MusicFloatingController::searchTapped()
{
    log(QStringLiteral("Search tapped"));
    const QVariantMap context = searchDiagnosticsContext();
    QVariantMap data = context;
    data.insert(QStringLiteral("snapshot"), uploadDiagnosticsSnapshot());
    // One upload at a time: a second would replace the queue the first one was configured for.
    if (m_isUploading) {
        MusicUploadLog::warn(QStringLiteral("floating-search-ignored-upload-already-running"), data);
        return;
    }
    MusicUploadLog::event(QStringLiteral("floating-search-picker-open"), data);
    std::weak_ptr<bool> alive = m_alive;
    const auto picked = [this, alive, context](const std::optional<MusicSelectionResult>& selection) {
        // A choice made after the player closed is treated as a cancellation. The context is held
        // by value, so it can be logged without this object.
        if (!selection || !alive.lock()) {
            MusicUploadLog::event(QStringLiteral("floating-search-picker-cancelled"), context);
            return;
        }
        uploadPickedSong(*selection, context);
    };
    if (m_hooks.pickSong)
        m_hooks.pickSong(picked);
    else
        picked(std::nullopt);
}

void MusicFloatingController::uploadPickedSong(const MusicSelectionResult& selection, const QVariantMap& context)
{
    // Held for the whole upload, so that a failure clears the queue configured here even if the
    // shown record changes meanwhile.
    const bool meeting = m_shown.isMeeting;
    const std::optional<QString> me = m_hooks.currentUserId ? m_hooks.currentUserId(meeting) : std::nullopt;
    // The queue must exist before the link is shared: when the link comes back in a record,
    // _handleActiveMusicBroadcast() looks for it. The paths below that end without sharing clear
    // it again.
    MusicPlaybackQueueStore::instance().configure(meeting, me, selection);
    m_isUploading = true;
    const auto withSnapshot = [this, context](const QVariantMap& extra = {}) {
        QVariantMap data = context;
        data.insert(QStringLiteral("snapshot"), uploadDiagnosticsSnapshot());
        data.insert(extra);
        return data;
    };
    MusicUploadLog::event(QStringLiteral("floating-search-file-selected"),
                          withSnapshot({{QStringLiteral("selectedFile"), MusicUploadLog::fileInfo(selection.path)}}));
    const std::optional<QString> token = m_hooks.currentToken ? m_hooks.currentToken(meeting) : std::nullopt;
    if (!token || token->isEmpty()) {
        MusicPlaybackQueueStore::instance().clearFor(meeting, me);
        MusicUploadLog::warn(QStringLiteral("floating-search-missing-token"), withSnapshot());
        m_isUploading = false;
        return;
    }
    // The upload outlives the player when the music closes meanwhile: what follows must not need it.
    std::weak_ptr<bool> alive = m_alive;
    const auto share = m_hooks.shareMusic;
    const auto toast = m_hooks.toast;
    const QString mode = musicPlaybackModeCode(selection.mode);
    auto done = [this, alive, context, meeting, me, share, toast, mode](const Result<QString>& result) {
        // Tested once, as the snapshot and the uploading flag need this object; the queue, the
        // toast and the sharing work from the captured copies.
        const bool shown = bool(alive.lock());
        const auto data = [&](const QVariantMap& extra = {}) {
            QVariantMap d = context;
            if (shown)
                d.insert(QStringLiteral("snapshot"), uploadDiagnosticsSnapshot());
            d.insert(extra);
            return d;
        };
        if (result.isFailure()) {
            MusicPlaybackQueueStore::instance().clearFor(meeting, me);
            MusicUploadLog::error(QStringLiteral("floating-search-upload-result-error"), data(), result.error());
            if (toast)
                toast(QStringLiteral("فشل الرفع: ") + result.error());
        } else {
            const QString url = result.value();
            const QVariantMap returned{{QStringLiteral("returnedUrl"), url}};
            MusicUploadLog::event(QStringLiteral("floating-search-upload-result-success"), data(returned), true);
            if (!share) {
                MusicPlaybackQueueStore::instance().clearFor(meeting, me);
                MusicUploadLog::warn(QStringLiteral("floating-search-share-skipped-no-service-manager"), data(returned));
            } else {
                MusicUploadLog::event(QStringLiteral("floating-search-share-new-music-sent"), data(returned), true);
                // Sent even if the player has closed meanwhile. Playback starts from the record
                // that returns, not from here.
                share(QJsonObject{{QStringLiteral("link"), url}, {QStringLiteral("playbackMode"), mode}}, meeting);
            }
        }
        if (shown)
            m_isUploading = false;
    };
    if (!m_hooks.uploadWithProgress) {
        // Takes the same route as a failed upload, so the queue is cleared, the user told and the
        // uploading flag reset.
        done(Result<QString>::failure(QStringLiteral("uploads are not available")));
        return;
    }
    m_hooks.uploadWithProgress(selection.path, *token, context, std::move(done));
}

QVariantMap MusicFloatingController::searchDiagnosticsContext() const
{
    const bool meeting = m_shown.isMeeting;
    const std::optional<QString> me = m_hooks.currentUserId ? m_hooks.currentUserId(meeting) : std::nullopt;
    const std::optional<QString> name = m_hooks.currentUsername ? m_hooks.currentUsername(meeting) : std::nullopt;
    const QStringList queue = m_hooks.speakerQueue ? m_hooks.speakerQueue(meeting) : QStringList();
    return {{QStringLiteral("source"), QStringLiteral("floating-player-search")},
            {QStringLiteral("isMeeting"), meeting},
            {QStringLiteral("currentUserId"), me ? QVariant(*me) : QVariant()},
            {QStringLiteral("currentUsername"), name ? QVariant(*name) : QVariant()},
            {QStringLiteral("speakerQueueContainsUser"), me && queue.contains(*me)},
            {QStringLiteral("musicOwnerUserId"), m_shown.userId ? QVariant(*m_shown.userId) : QVariant()}};
}

QVariantMap MusicFloatingController::uploadDiagnosticsSnapshot() const
{
    const std::optional<QString> kind = m_cubit ? std::optional<QString>(m_cubit->kindName()) : std::nullopt;
    QVariantMap snapshot{{QStringLiteral("widgetMusicState"), m_shown.toDiagnosticsJson(kind).toVariantMap()},
                         {QStringLiteral("floatingPlayer"), floatingPlayerSnapshot()}};
    if (m_cubit)
        snapshot.insert(QStringLiteral("musicCubit"), m_cubit->diagnosticsSnapshot().toVariantMap());
    return snapshot;
}

QVariantMap MusicFloatingController::floatingPlayerSnapshot() const
{
    QVariantMap m{{QStringLiteral("currentUrl"), m_currentUrl ? QVariant(*m_currentUrl) : QVariant()},
                  {QStringLiteral("isInit"), m_isInit},
                  {QStringLiteral("isUploading"), m_isUploading},
                  {QStringLiteral("isMuted"), m_isMuted},
                  {QStringLiteral("isPlayingFlag"), m_isPlayingFlag},
                  {QStringLiteral("playerPlaying"), m_player->playing()},
                  {QStringLiteral("processingState"),
                   MusicAudioPlayer::processingStateName(m_player->processingState())},
                  {QStringLiteral("positionMs"), m_player->positionMs()},
                  {QStringLiteral("volume"), m_player->volume()}};
    // Left out while the duration is unknown, so a log does not show a made-up zero.
    if (const auto d = m_player->durationMs())
        m.insert(QStringLiteral("durationMs"), *d);
    return m;
}

// ---- play-all sequencing ----

MusicPlaybackQueueSession* MusicFloatingController::currentQueueSession() const
{
    // Looked up anew on each call instead of being kept, because the store can replace or clear
    // the session between two callbacks.
    const auto me = m_hooks.currentUserId ? m_hooks.currentUserId(m_shown.isMeeting) : std::nullopt;
    return MusicPlaybackQueueStore::instance().sessionFor(m_shown.isMeeting, me);
}

bool MusicFloatingController::isSameQueueSession(int queueSessionId) const
{
    const MusicPlaybackQueueSession* s = currentQueueSession();
    // False when there is no session, so callers may use the pointer from currentQueueSession()
    // once this has returned true.
    return s && s->queueSessionId == queueSessionId;
}

void MusicFloatingController::_handleActiveMusicBroadcast(const QString& url)
{
    // Just the owner's client prepares and shares tracks; otherwise each listener would upload and
    // send the next one.
    if (!hasControl() || m_shown.playbackMode != MusicPlaybackMode::playAll || url.isEmpty())
        return;
    MusicPlaybackQueueSession* s = currentQueueSession();
    if (!s || s->mode != MusicPlaybackMode::playAll || s->playlist.isEmpty())
        return;
    // A different link means the queue has moved on: the advance is complete, and a file prepared
    // from the earlier position no longer fits. A repeat of the same link keeps what is prepared.
    if (s->currentUrl != url) {
        s->currentUrl = url;
        s->isAdvancing = false;
        s->clearPrepared();
        m_lastCompletedUrl.reset();
        m_lastCompletedQueueSessionId.reset();
    }
    prepareNextTrack(s->queueSessionId);
}

void MusicFloatingController::prepareNextTrack(int queueSessionId, std::function<void()> done)
{
    auto finish = [&done] {
        if (done)
            done();
    };
    MusicPlaybackQueueSession* s = currentQueueSession();
    // Nothing to do when the next track is prepared or on its way. The callback still runs, so a
    // waiting advance goes on and judges the session's state for itself.
    if (!isSameQueueSession(queueSessionId) || s->mode != MusicPlaybackMode::playAll || s->isPreparingNext
        || s->preparedNextUrl || s->playlist.isEmpty())
        return finish();
    const auto token = m_hooks.currentToken ? m_hooks.currentToken(m_shown.isMeeting) : std::nullopt;
    if (!token || token->isEmpty()) {
        log(QStringLiteral("Skipping playlist preload: missing token"));
        return finish();
    }
    const int index = s->nextIndex();
    const auto path = s->pathAt(index);
    if (!path || path->isEmpty())
        return finish();
    // Raised before the upload, so that another broadcast meanwhile does not send the same file
    // twice; success and failure both lower it.
    s->isPreparingNext = true;
    log(QStringLiteral("Preloading next playlist track at index %1").arg(index));
    QVariantMap context{{QStringLiteral("source"), QStringLiteral("music-play-all-preload")},
                        {QStringLiteral("isMeeting"), s->isMeeting},
                        {QStringLiteral("currentUserId"), s->userId},
                        {QStringLiteral("musicOwnerUserId"), m_shown.userId.value_or(QString())},
                        {QStringLiteral("queueSessionId"), queueSessionId},
                        {QStringLiteral("currentIndex"), s->currentIndex},
                        {QStringLiteral("nextIndex"), index},
                        {QStringLiteral("playlistLength"), int(s->playlist.size())}};
    const bool meeting = s->isMeeting;
    const QString owner = s->userId;
    auto logLine = m_hooks.log;
    auto onDone = [meeting, owner, queueSessionId, index, context, logLine, done](const Result<QString>& result) {
        // The store outlives the player: a result for the same queue is kept even if the view
        // closed meanwhile, and one for a replaced queue is dropped.
        MusicPlaybackQueueSession* session = MusicPlaybackQueueStore::instance().sessionFor(meeting, owner);
        // For a replaced queue the callback is not run either, since the advance waiting on it
        // belonged to the old one.
        if (!session || session->queueSessionId != queueSessionId)
            return;
        session->isPreparingNext = false;
        QVariantMap data = context;
        if (result.isSuccess()) {
            // Link and index are stored together: shareAdvance() needs both, and the index says
            // where the queue stands once the link is sent.
            session->preparedNextUrl = result.value();
            session->preparedNextIndex = index;
            if (logLine)
                logLine(QStringLiteral("[MusicPlayer] Preload ready for playlist index %1").arg(index));
            data.insert(QStringLiteral("returnedUrl"), result.value());
            MusicUploadLog::event(QStringLiteral("music-play-all-preload-ready"), data);
        } else {
            if (logLine)
                logLine(QStringLiteral("[MusicPlayer] Preload failed for playlist index %1: %2")
                            .arg(index)
                            .arg(result.error()));
            data.insert(QStringLiteral("error"), result.error());
            MusicUploadLog::warn(QStringLiteral("music-play-all-preload-failed"), data);
        }
        if (done)
            done();
    };
    if (!m_hooks.upload) {
        onDone(Result<QString>::failure(QStringLiteral("uploads are not available")));
        return;
    }
    m_hooks.upload(*path, *token, context, std::move(onDone));
}

void MusicFloatingController::_handlePlaybackCompleted()
{
    MusicPlaybackQueueSession* s = currentQueueSession();
    const std::optional<int> number = s ? std::optional<int>(s->queueSessionId) : std::nullopt;
    // The player can report the completed state several times for one track, for example when its
    // pause state changes after the end. Link and session id together mark a completion as
    // handled, so a single advance starts; a new link in update() clears the mark.
    if (m_lastCompletedUrl == m_currentUrl && m_lastCompletedQueueSessionId == number)
        return;
    m_lastCompletedUrl = m_currentUrl;
    m_lastCompletedQueueSessionId = number;
    if (hasControl() && m_shown.playbackMode == MusicPlaybackMode::playAll && s)
        advanceToNextTrack(s->queueSessionId);
}

void MusicFloatingController::advanceToNextTrack(int queueSessionId)
{
    MusicPlaybackQueueSession* s = currentQueueSession();
    // An advance already under way holds this flag through its delay and waiting, so the queue
    // does not skip a track.
    if (!isSameQueueSession(queueSessionId) || s->isAdvancing)
        return;
    s->isAdvancing = true;
    std::weak_ptr<bool> alive = m_alive;
    m_hooks.after(kAdvanceDelayMs, [this, alive, queueSessionId] {
        // The user may have picked other music during the delay; the id then differs and the new
        // queue is left alone.
        if (!alive.lock() || !isSameQueueSession(queueSessionId))
            return;
        MusicPlaybackQueueSession* session = currentQueueSession();
        // The earlier preload failed or never started, so the upload is tried once more now that
        // the track is needed.
        if (!session->preparedNextUrl && !session->isPreparingNext) {
            prepareNextTrack(queueSessionId, [this, alive, queueSessionId] {
                if (alive.lock())
                    waitForPrepared(queueSessionId, 0);
            });
            // A preload that could not even start has already called back.
            return;
        }
        waitForPrepared(queueSessionId, 0);
    });
}

void MusicFloatingController::waitForPrepared(int queueSessionId, int step)
{
    if (!isSameQueueSession(queueSessionId))
        return;
    MusicPlaybackQueueSession* s = currentQueueSession();
    // Polls while the upload runs, up to kAdvanceMaxSteps waits of kAdvanceStepMs each. The count
    // starts at 0, so with a limit of 3 the steps 0, 1 and 2 wait and step 3 goes on. If nothing
    // is ready by then, shareAdvance() gives up and lowers the advancing flag.
    if (!s->preparedNextUrl && s->isPreparingNext && step < kAdvanceMaxSteps) {
        std::weak_ptr<bool> alive = m_alive;
        m_hooks.after(kAdvanceStepMs, [this, alive, queueSessionId, step] {
            if (alive.lock())
                waitForPrepared(queueSessionId, step + 1);
        });
        return;
    }
    shareAdvance(queueSessionId);
}

void MusicFloatingController::shareAdvance(int queueSessionId)
{
    if (!isSameQueueSession(queueSessionId))
        return;
    MusicPlaybackQueueSession* s = currentQueueSession();
    if (!s->preparedNextUrl || !s->preparedNextIndex) {
        // Lowered on giving up; left raised, it would block later advances of this queue.
        s->isAdvancing = false;
        log(QStringLiteral("No prepared playlist track is available after completion"));
        return;
    }
    if (!m_hooks.shareMusic) {
        s->isAdvancing = false;
        log(QStringLiteral("Cannot share next playlist track: missing service manager"));
        return;
    }
    // Copied first, because clearPrepared() discards the prepared track before the link is sent.
    const QString url = *s->preparedNextUrl;
    const int index = *s->preparedNextIndex;
    // Moved before sharing: when the link comes back, the following preload counts from this
    // place. With index 2 playing and 3 prepared, the queue now stands at 3.
    s->currentIndex = index;
    s->clearPrepared();
    log(QStringLiteral("Sharing next playlist track at index %1").arg(index));
    m_hooks.shareMusic(QJsonObject{{QStringLiteral("link"), url},
                                   {QStringLiteral("playbackMode"), musicPlaybackModeCode(MusicPlaybackMode::playAll)}},
                       m_shown.isMeeting);
    const bool meeting = s->isMeeting;
    const QString owner = s->userId;
    // Normally the returning link lowers the flag in _handleActiveMusicBroadcast(). If it has not
    // become the current one after this time, the flag is lowered here so that the queue does not
    // stay stuck. The session is looked up by captured values, so a replaced queue is not touched.
    m_hooks.after(kAdvanceGuardMs, [meeting, owner, queueSessionId, url] {
        MusicPlaybackQueueSession* session = MusicPlaybackQueueStore::instance().sessionFor(meeting, owner);
        if (session && session->queueSessionId == queueSessionId && session->isAdvancing && session->currentUrl != url)
            session->isAdvancing = false;
    });
}
