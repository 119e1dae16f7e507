/*
 * Decides whether the user may share a video, opens the picker and sends the chosen link in two
 * steps. The share menu and the floating player enter through separate functions with different
 * checks, and both end in pickAndShare. User, speakers and socket come from the given ChatBloc, so
 * the same code serves the public room and the meeting. The picker and the delayed send outlast
 * the call that started them, so they hold the bloc through a QPointer and test it again before
 * use.
 */
#include "features/chat/presentation/widgets/youtube/youtube_share_action.h"

#include "core/constants/constants.h"
#include "core/navigation/navigation_service.h"
#include "core/services/custom_alert.h"
#include "features/chat/data/models/remote_user.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/controllers/shared_media_guard.h"
#include "features/chat/presentation/widgets/composer/composer_share.h"
#include "features/chat/presentation/widgets/music/music_link_cubit.h"
#include "features/chat/presentation/widgets/music/spotify_link_cubit.h"
#include "features/chat/presentation/widgets/youtube/youtube_link_cubit.h"
#include "features/chat/presentation/widgets/youtube/youtube_picker.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace youtube_share {

namespace {

Scheduler uiScheduler()
{
    // With qApp as context the function runs on the application's thread, and is dropped if the
    // application object is gone by then.
    return [](int ms, std::function<void()> fn) { QTimer::singleShot(ms, qApp, std::move(fn)); };
}

// The user of the bloc's room: the meeting has its own.
std::shared_ptr<RemoteUser> ownUser(const ChatBloc& bloc)
{
    return bloc.variant().ownUser(MainUserSession::instance());
}

bool onMic(ChatBloc& bloc)
{
    const auto user = ownUser(bloc);
    // A room without a user of its own counts as off the microphone, which blocks sharing.
    return user && bloc.speakerQueue.contains(user->id);
}

// Shares count only once the server announced them, and only those of this room kind.
bool hasConflict(const ChatBloc& bloc)
{
    const bool isMeeting = bloc.variant().isMeeting();
    const auto user = ownUser(bloc);
    const std::optional<QString> me = user ? std::optional<QString>(user->id) : std::nullopt;
    // These start empty and are filled just for shares that pass the filter, so a meeting's video
    // leaves youtube empty when the check runs for the public room.
    SharedMediaShare youtube, music, spotify;
    const YoutubeStateModel& video = DesktopYoutubeLinkCubit::instance()->youtubeState();
    if (video.isServer && video.isMeeting == isMeeting)
        youtube = {video.link, video.userId};
    const MusicStateModel& song = DesktopMusicLinkCubit::instance()->widgetMusicState();
    if (song.isServer && song.isMeeting == isMeeting)
        music = {song.link, song.userId};
    const SpotifyStateModel& track = SpotifyLinkCubit::instance()->spotifyState();
    if (track.isServer && track.isMeeting == isMeeting)
        spotify = {track.uri, track.userId};
    return hasSharedMediaConflict(youtube, music, spotify, me, SharedMediaType::youtube);
}

void pickAndShare(QPointer<ChatBloc> bloc, bool audioOnly, std::optional<bool> audioFlag)
{
    // audioOnly shapes the dialog, while audioFlag decides what is sent: when it is empty the
    // payloads carry no "isAudioOnly" key.
    YoutubePickerRequest::show(audioOnly, [bloc, audioFlag](const std::optional<QString>& url) {
        if (!url || !bloc)
            return;
        // Both on the socket of the room the picker was opened for.
        sendReplacing([bloc](const QJsonObject& payload) {
            // The bloc is tested again because the second send runs after the delay, when the room
            // may already be gone.
            if (bloc)
                bloc->serviceManager().shareYoutubeLink(payload, bloc->variant().socketIsMeeting);
        }, *url, audioFlag, uiScheduler());
    });
}

void authorisationAlert(ChatBloc& bloc)
{
    customAlert(kNotAuthorisedAlert, bloc.background1Color, bloc.fontColor)->show();
}

} // namespace

bool canOpenRegularYoutube(const std::shared_ptr<RemoteUser>& user)
{
    if (!user || !user->member)
        return false;
    // This is a list, not a range: types 10 and 15 pass, 12 does not.
    static const QList<qint64> allowed{0, 5, 10, 15, 100, 200, 300};
    return allowed.contains(user->member->type);
}

void sendReplacing(const Send& send, const QString& link, std::optional<bool> audioOnly, const Scheduler& after)
{
    auto payload = [audioOnly](const QString& l) {
        QJsonObject p{{QStringLiteral("link"), l}};
        if (audioOnly)
            p.insert(QStringLiteral("isAudioOnly"), *audioOnly);
        return p;
    };
    // The closing map goes out before the timer is set, so the old share ends first even with a
    // scheduler that runs its function immediately.
    send(payload(QString()));
    // Everything is captured by value, since the function runs after this call has returned and
    // its reference parameters may no longer exist.
    after(kReplaceDelayMs, [send, link, payload] { send(payload(link)); });
}

void fromShareMenu(ChatBloc& bloc, bool audioOnly)
{
    // Sound skips the rights check, and the microphone rule below still applies to it. Rights come
    // first, so a user lacking both gets the alert and the menu closes.
    if (!audioOnly && !canOpenRegularYoutube(ownUser(bloc))) {
        NavigationService::instance().closeDialogs();
        authorisationAlert(bloc);
        return;
    }
    if (!onMic(bloc)) {
        // The menu stays open.
        Constants::showCustomToast(kMicRequiredToast, false);
        return;
    }
    // The menu is closed before the alert or picker opens, so that this call does not take the new
    // dialog down with it.
    NavigationService::instance().closeDialogs();
    if (hasConflict(bloc)) {
        customAlert(sharedMediaConflictMessage(), bloc.background1Color, bloc.fontColor)->show();
        return;
    }
    pickAndShare(&bloc, audioOnly, audioOnly ? std::optional<bool>(true) : std::nullopt);
}

// The microphone is checked before the rights here, the reverse of the share menu. The conflict
// guard is not asked, because the pick is meant to take the place of the share already running.
void replaceFromPlayer(ChatBloc& bloc, bool audioOnly)
{
    if (!onMic(bloc)) {
        Constants::showCustomToast(kMicRequiredToast, false);
        return;
    }
    if (!audioOnly && !canOpenRegularYoutube(ownUser(bloc))) {
        authorisationAlert(bloc);
        return;
    }
    pickAndShare(&bloc, audioOnly, audioOnly ? std::optional<bool>(true) : std::nullopt);
}

void installInComposer()
{
    // The hook is a plain assignment, so installing again replaces the entry instead of adding a
    // second one.
    composer_share::hooks().youtube = [](ChatBloc& bloc, bool audioOnly) { fromShareMenu(bloc, audioOnly); };
}

} // namespace youtube_share
