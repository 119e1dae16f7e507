/*
 * Turns the room's shared video record into requests for one player view, and the statuses the
 * view reports into calls on the holder. bindTo() makes the connections, after which follow()
 * compares the holder's record with m_record and starts, updates or ends the player; m_record is
 * set exactly while a player is shown. The view calls playerReady() once its page can take
 * requests, and statusReported() then keeps m_isPlaying and the pulse of the owner's name in step.
 * Each player has its own m_alive token, so delayed work of an ended player does nothing.
 */
#include "features/chat/presentation/widgets/youtube/room_youtube_host.h"

#include "core/functions/console.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/room_variant.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/speaker_cubit.h"
#include "features/chat/presentation/controllers/volume_bloc.h"
#include "features/chat/presentation/widgets/youtube/youtube_catch_up.h"
#include "features/chat/presentation/widgets/youtube/youtube_link_cubit.h"
#include "features/chat/presentation/widgets/youtube/youtube_share_action.h"
#include "features/chat/presentation/widgets/youtube/youtube_site.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtGui/QGuiApplication>

RoomYoutubeHost::Hooks RoomYoutubeHost::defaultHooks()
{
    Hooks h;
    h.now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    // The timer's context is the application, not the host, so a callback can still fire after the
    // host is gone; callers have to check their alive token first.
    h.after = [](int ms, std::function<void()> fn) { QTimer::singleShot(ms, qApp, std::move(fn)); };
    h.search = [](ChatBloc& bloc, bool audioOnly) { youtube_share::replaceFromPlayer(bloc, audioOnly); };
    // ownUser stays unset: the bound room's own user is read each time (the meeting has its own).
    return h;
}

RoomYoutubeHost::RoomYoutubeHost(QObject* parent)
    : QObject(parent)
{
    m_pulse.setInterval(kPulseMs);
    // statusReported() has already sent 0.5 with m_pulseHigh true, so the first tick sends 0 and
    // the next 0.5: a full beat takes two ticks, 600 ms.
    connect(&m_pulse, &QTimer::timeout, this, [this] {
        if (!shown() || !m_isPlaying || !m_ownerName)
            return;
        m_pulseHigh = !m_pulseHigh;
        setPulse(m_pulseHigh ? 0.5 : 0);
    });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &RoomYoutubeHost::onApplicationState);
    // The window's host binds once the event loop runs, so that a test's binding comes first.
    QMetaObject::invokeMethod(this, [this] {
        if (!m_bound)
            bindTo(RoomContext::current(), DesktopYoutubeLinkCubit::instance());
    }, Qt::QueuedConnection);
}

RoomYoutubeHost::~RoomYoutubeHost()
{
    // Drops the alive token, which the delayed check in startPlayer() tests before it touches this
    // object, and sets the owner's level back to 0.
    if (shown())
        endPlayer();
}

void RoomYoutubeHost::bindTo(ChatBloc* bloc, std::shared_ptr<DesktopYoutubeLinkCubit> cubit, Hooks hooks)
{
    m_bound = true;
    // Without this, a second binding would leave the former room and holder driving this host as
    // well.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_bloc = bloc;
    m_cubit = std::move(cubit);
    m_hooks = std::move(hooks);
    if (m_cubit)
        m_connections << connect(m_cubit.get(), &DesktopYoutubeLinkCubit::stateChanged, this, &RoomYoutubeHost::follow);
    if (m_bloc && m_bloc->speakerCubit())
        m_connections << connect(m_bloc->speakerCubit(), &BlocBase::stateChanged, this, &RoomYoutubeHost::onSoundChanged);
    if (m_bloc) {
        // A video shows only while its owner speaks.
        m_connections << connect(m_bloc.data(), &BlocBase::stateChanged, this, [this] {
            const ChatState& state = m_bloc->state();
            if (std::holds_alternative<UpdateSpeakerQueueSuccess>(state)
                || std::holds_alternative<UpdateSpeakerTimeEndedSuccess>(state))
                follow();
        });
    }
    // The holder may already carry a video at this point, and a player of the former binding may
    // have to end.
    follow();
}

QColor RoomYoutubeHost::color() const
{
    return m_bloc ? m_bloc->background1Color : QColor(Qt::black);
}

bool RoomYoutubeHost::sharedPaused() const
{
    return m_cubit && m_cubit->youtubeState().paused.value_or(false);
}

bool RoomYoutubeHost::roomSoundOff() const
{
    return m_bloc && m_bloc->speakerCubit() && m_bloc->speakerCubit()->isMuted();
}

const RoomVariant& RoomYoutubeHost::variant() const
{
    return m_bloc ? m_bloc->variant() : RoomVariant::publicRoom();
}

std::optional<std::pair<QString, QString>> RoomYoutubeHost::ownUser() const
{
    if (m_hooks.ownUser)
        return m_hooks.ownUser();
    const auto user = variant().ownUser(MainUserSession::instance());
    if (!user)
        return std::nullopt;
    return std::make_pair(user->id, user->username);
}

std::optional<QString> RoomYoutubeHost::ownId() const
{
    const auto own = ownUser();
    return own ? std::optional<QString>(own->first) : std::nullopt;
}

// The audio key leaves the link out, so the frame keeps its key from one sound-only link to the
// next, while each video link gets a frame key of its own.
QString RoomYoutubeHost::frameKey() const
{
    const QString prefix = variant().mediaKeyPrefix;
    if (!m_record)
        return {};
    return m_record->isAudioOnly ? prefix + QStringLiteral("youtube_audio_desktop_floating")
                                 : prefix + QStringLiteral("youtube_video_desktop_") + link();
}

QString RoomYoutubeHost::playerKey() const
{
    return m_record ? variant().mediaKeyPrefix + QStringLiteral("youtube_player_desktop_") + link() : QString();
}

bool RoomYoutubeHost::showsRecord(const YoutubeStateModel& record) const
{
    if (!m_cubit || !record.isPlayable())
        return false;
    if (!variant().showsSharedMedia(record.isMeeting, RoomSession::instance().meetingUiActive))
        return false;
    // Only a speaker's video shows, in the room it was shared in.
    if (m_bloc && !m_bloc->speakerQueue.contains(record.userId.value_or(QString())))
        return false;
    // Others' videos show once the server sent them; the user's own local record at once.
    const auto me = ownId();
    // The test of me comes first because two empty optionals compare equal: a record without a
    // user id would otherwise count as one's own when nobody is signed in.
    return record.isServer || (me && record.userId == me);
}

bool RoomYoutubeHost::onMic() const
{
    const auto me = ownId();
    return m_bloc && me && m_bloc->speakerQueue.contains(*me);
}

void RoomYoutubeHost::follow()
{
    std::optional<YoutubeStateModel> wanted;
    if (m_cubit && showsRecord(m_cubit->youtubeState()))
        wanted = m_cubit->youtubeState();
    if (!wanted) {
        if (shown())
            endPlayer();
        return;
    }
    // The same link keeps its running player and only the record is replaced, so a pause or resume
    // does not load the page again.
    if (shown() && m_record->link == wanted->link) {
        m_record = wanted;
        emit sharedPausedChanged();
        if (m_ready && m_cubit->kind() == DesktopYoutubeLinkCubit::Kind::YoutubePaused) {
            if (wanted->paused.value_or(false)) {
                emit pauseRequested();
            } else {
                // A resume cancels the pause still waiting for the first play; otherwise the next
                // Playing status would stop the video again.
                m_pauseOnFirstPlay = false;
                emit playRequested();
            }
        }
        return;
    }
    if (shown())
        endPlayer();
    startPlayer(*wanted);
}

// Sets every per-player field before the signals go out, so the view never reads values of the
// former player. When the link gives no video id, m_record stays empty and nothing is shown.
void RoomYoutubeHost::startPlayer(const YoutubeStateModel& record)
{
    // Only watch pages of the configured site are played.
    const auto site = YoutubeSite::fromSettings(QCoreApplication::arguments());
    const auto id = site ? site->videoId(record.link.value_or(QString())) : std::nullopt;
    if (!id) {
        consolePrint(QStringLiteral("[youtube] not played: not a watch page of the video site: ") + record.link.value_or(QString()));
        return;
    }
    consolePrint(QStringLiteral("create new youtube"));
    const auto me = ownId();
    m_record = record;
    m_isOwner = me && record.userId == me;
    m_playerUrl = site->embedUrl(*id, m_isOwner);
    m_alive = std::make_shared<bool>(true);
    m_ready = false;
    m_isPlaying = false;
    m_isVideoVisible = !record.isAudioOnly;
    m_isMuted = record.isAudioOnly ? false : roomSoundOff();
    m_pauseOnFirstPlay = false;
    m_lastStatus = Unstarted;
    m_ownerName.reset();
    m_pulseHigh = true;
    if (!record.isAudioOnly) {
        std::weak_ptr<bool> alive = m_alive;
        // Runs once, a second after the start: it sends volume 0 when the room's sound is off,
        // else 80, and clears m_isVideoVisible. If playerReady() has not come by then, it changes
        // nothing and is not repeated.
        m_hooks.after(kFirstCheckMs, [this, alive] {
            if (!alive.lock() || !m_ready)
                return;
            const bool off = roomSoundOff();
            emit volumeRequested(off ? 0 : 80);
            m_isMuted = off;
            m_isVideoVisible = false;
            emit playerChanged();
        });
    }
    emit shownChanged();
    emit sharedPausedChanged();
    emit playerChanged();
}

// Expects a shown player. The stop request goes out while m_record is still set; after that the
// record and the token are dropped and the view is told.
void RoomYoutubeHost::endPlayer()
{
    m_pulse.stop();
    // The last tick may have left the level at 0.5, and with the timer stopped nothing else would
    // lower it.
    if (m_ownerName)
        setPulse(0);
    emit stopRequested();
    m_record.reset();
    m_alive.reset();
    m_ready = false;
    m_isPlaying = false;
    m_playerUrl.clear();
    emit shownChanged();
    emit playerChanged();
}

void RoomYoutubeHost::playerReady()
{
    // A repeated call for the same player would send the play request and schedule the catch-up a
    // second time.
    if (!shown() || m_ready)
        return;
    m_ready = true;
    const YoutubeStateModel current = m_cubit->youtubeState();
    if (m_cubit->kind() == DesktopYoutubeLinkCubit::Kind::YoutubePaused && current.paused.value_or(false))
        emit pauseRequested();
    else
        emit playRequested();
    std::weak_ptr<bool> alive = m_alive;
    // The catch-up copies these functions into its delayed call, which can outlive the host, hence
    // a guarded pointer instead of this.
    QPointer<RoomYoutubeHost> self(this);
    YoutubeCatchUp catchUp{m_hooks.now, m_hooks.after,
                           [self] { return self && self->m_cubit ? self->m_cubit->youtubeState() : YoutubeStateModel{}; },
                           [self](int seconds) {
                               if (self)
                                   emit self->seekRequested(seconds);
                           }};
    // True for a paused server record: the player may begin to play all the same, and
    // statusReported() then pauses it at its first Playing status.
    m_pauseOnFirstPlay = catchUp.onControllerReady(alive);
}

// Handles changes only: a status equal to the last one is dropped, so a repeated Paused sends no
// second pause and a repeated Playing does not restart the pulse.
void RoomYoutubeHost::statusReported(int status)
{
    if (!shown() || status == m_lastStatus)
        return;
    m_lastStatus = status;
    const bool playing = status == Playing;
    if (!m_record->isAudioOnly && m_isOwner && m_cubit) {
        // The owner's player drives the room. The holder's current record decides, so that a
        // resume after a pause the server already announced is sent too.
        const std::optional<bool> paused = m_cubit->youtubeState().paused;
        // Comparing with the record prevents echoes: Paused while the record says false sends a
        // pause, but Paused while it already says true sends nothing. A record with no paused
        // value sends neither.
        if (status == Paused && paused == false)
            m_cubit->pauseVideo();
        else if (playing && paused == true)
            m_cubit->resumeVide();
    }
    // Returns before the pulse starts, so the owner's name does not light up for a play that is
    // stopped at once.
    if (m_pauseOnFirstPlay && playing) {
        m_pauseOnFirstPlay = false;
        emit pauseRequested();
        m_isPlaying = false;
        emit playerChanged();
        return;
    }
    if (m_record->isAudioOnly && playing) {
        m_isMuted = roomSoundOff();
        m_isVideoVisible = false;
    }
    m_isPlaying = playing;
    emit playerChanged();
    // Looked up once per player, but tried again at each status change until the owner is found.
    if (!m_ownerName)
        m_ownerName = ownerUsername();
    if (!m_ownerName)
        return;
    if (playing) {
        m_pulseHigh = true;
        m_pulse.start();
        setPulse(0.5);
    } else {
        m_pulse.stop();
        setPulse(0);
    }
}

std::optional<QString> RoomYoutubeHost::ownerUsername() const
{
    if (!m_cubit || !m_cubit->youtubeState().userId)
        return std::nullopt;
    const QString id = *m_cubit->youtubeState().userId;
    const auto own = ownUser();
    if (own && own->first == id)
        return own->second;
    // The owner is a member of the room the video was shared in.
    for (const RemoteUser& u : variant().joinedUsers(RoomSession::instance())) {
        if (u.id == id)
            return u.username;
    }
    return std::nullopt;
}

// The level is filed under the user name, not the id, so nothing is sent until ownerUsername() has
// found one.
void RoomYoutubeHost::setPulse(double level)
{
    if (m_bloc && m_bloc->volumeBloc() && m_ownerName)
        m_bloc->volumeBloc()->add(VolumeChange{*m_ownerName, level});
}

// Only asks the holder; the player here ends when follow() next finds no record to show.
void RoomYoutubeHost::closeVideo()
{
    if (shown() && m_isOwner && m_cubit)
        m_cubit->closeVideo(m_record->isMeeting, m_record->isAudioOnly);
}

void RoomYoutubeHost::togglePlay()
{
    if (!shown() || !m_isOwner)
        return;
    if (m_ready) {
        if (m_isPlaying)
            emit pauseRequested();
        else
            emit playRequested();
        // The sound-only pill has no status mirroring: it asks the server itself.
        if (m_record->isAudioOnly && m_cubit) {
            if (m_isPlaying)
                m_cubit->pauseVideo();
            else
                m_cubit->resumeVide();
        }
    }
    // Flipped last because the tests above need the old value. Before the page is ready this flag
    // is all that changes, and the next new status sets it again.
    m_isPlaying = !m_isPlaying;
    emit playerChanged();
}

void RoomYoutubeHost::search()
{
    if (shown() && m_isOwner && m_bloc && m_hooks.search)
        m_hooks.search(*m_bloc, m_record->isAudioOnly);
}

void RoomYoutubeHost::toggleVideo()
{
    if (!shown())
        return;
    m_isVideoVisible = !m_isVideoVisible;
    // Play is requested whether the picture is being shown or hidden.
    if (m_ready)
        emit playRequested();
    emit playerChanged();
}

// Affects this player alone, not the room's sound. The volume is chosen from the old flag: muted
// gives 80, unmuted gives 0.
void RoomYoutubeHost::toggleMute()
{
    if (!shown())
        return;
    if (m_ready)
        emit volumeRequested(m_isMuted ? 80 : 0);
    m_isMuted = !m_isMuted;
    emit playerChanged();
}

void RoomYoutubeHost::onSoundChanged()
{
    if (!shown() || !m_record->isAudioOnly || !m_ready)
        return;
    const bool off = roomSoundOff();
    // Groups as (!off || onMic()) ? 80 : 0, so with the room's sound off a user on the mic still
    // gets 80 and a listener gets 0.
    emit volumeRequested(!off || onMic() ? 80 : 0);
    m_isMuted = off;
    emit playerChanged();
}

void RoomYoutubeHost::onApplicationState(Qt::ApplicationState state)
{
    // In the background the local player stops and stays stopped.
    if (state != Qt::ApplicationActive && shown())
        emit stopRequested();
}
