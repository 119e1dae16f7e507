/*
 * Turns a tap on the share menu's music entry into a shared song: it checks the room, opens the
 * audio picker, uploads the chosen file and sends the returned link through the room's services.
 * Control runs from musicTapped through the picker's callback into uploadAndShare, and from there
 * into the upload's continuation. The picker and the upload both finish later, so the room is held
 * in a QPointer and tested again after each wait. The play queue is stored before the upload
 * starts and is forgotten again when a step before the share fails.
 */
#include "features/chat/presentation/widgets/music/music_share_action.h"

#include "core/constants/constants.h"
#include "core/functions/console.h"
#include "core/services/custom_alert.h"
#include "features/chat/data/remote/chat_fetcher_impl.h"
#include "features/chat/data/repository/chat_repo_impl.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/controllers/shared_media_guard.h"
#include "features/chat/presentation/widgets/composer/composer_share.h"
#include "features/chat/presentation/widgets/music/audio_picker_screen.h"
#include "features/chat/presentation/widgets/music/music_link_cubit.h"
#include "features/chat/presentation/widgets/music/music_playback_queue_store.h"
#include "features/chat/presentation/widgets/music/spotify_link_cubit.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QPointer>

namespace music_share {

namespace {

// The room and its meeting keep separate user records. The result can be null, so callers test it
// before reading the id.
std::shared_ptr<RemoteUser> ownUser(bool isMeeting)
{
    auto& session = MainUserSession::instance();
    return isMeeting ? session.meetingUser : session.user;
}

// Shares count only once the server announced them, and music and tracks only in this room kind.
bool hasConflict(ChatBloc& bloc, bool isMeeting, const std::optional<QString>& me)
{
    SharedMediaShare youtube, music, spotify;
    // The video comes from the room's own cubit, which may be absent. Music and tracks come from
    // app-wide holders that serve both room kinds, hence their isMeeting test.
    if (const YoutubeLinkCubit* video = bloc.youtubeLinkCubit())
        youtube = {video->link(), video->userId()};
    const MusicStateModel& song = DesktopMusicLinkCubit::instance()->widgetMusicState();
    // A song announced for the meeting does not block a tap in the public room: true == false
    // fails, and music keeps its defaults.
    if (song.isServer && song.isMeeting == isMeeting)
        music = {song.link, song.userId};
    const SpotifyStateModel& track = SpotifyLinkCubit::instance()->spotifyState();
    if (track.isServer && track.isMeeting == isMeeting)
        spotify = {track.uri, track.userId};
    return hasSharedMediaConflict(youtube, music, spotify, me, SharedMediaType::music);
}

// The bloc must be alive on entry, because its speaker queue is read before the upload starts.
void uploadAndShare(QPointer<ChatBloc> bloc, bool isMeeting, const MusicSelectionResult& selection)
{
    const auto user = ownUser(isMeeting);
    const QString ownId = user ? user->id : QString();
    // Runs before the sign-in test, so each failure from here on has to go through fail, or the
    // new queue would stay behind without a shared song.
    MusicPlaybackQueueStore::instance().configure(isMeeting, ownId, selection);
    // Captures by value because the upload's continuation keeps a copy after this function has
    // returned. The fixed ownId makes clearFor address the queue stored above even if the
    // session's user changes meanwhile.
    const auto fail = [isMeeting, ownId](const QString& logLine, const QString& notice) {
        MusicPlaybackQueueStore::instance().clearFor(isMeeting, ownId);
        consolePrint(logLine);
        Constants::showCustomToast(notice, false);
    };
    if (!user || user->token.isEmpty()) {
        fail(QStringLiteral("Error picking or uploading audio on desktop: no signed-in user"),
             QStringLiteral("Error: no signed-in user"));
        return;
    }

    QPointer<MusicUploadProgress> progress = MusicUploadProgress::show();
    consolePrint(QStringLiteral("Starting upload for audio file: ") + selection.path);
    const QVariantMap context{{QStringLiteral("source"), QStringLiteral("chat-send-box-desktop")},
                              {QStringLiteral("isMeeting"), isMeeting},
                              {QStringLiteral("currentUserId"), ownId},
                              {QStringLiteral("currentUsername"), user->username},
                              {QStringLiteral("speakerQueueContainsUser"), bloc->speakerQueue.contains(ownId)}};
    // The continuation captures repo, which keeps it alive until the upload has answered.
    auto repo = std::make_shared<ChatRepoImpl>(std::make_shared<ChatFetcherImpl>(), nullptr);
    repo->uploadMusic(
            context,
            [] {
                return QVariantMap{
                    {QStringLiteral("musicCubit"), DesktopMusicLinkCubit::instance()->diagnosticsSnapshot().toVariantMap()}};
            },
            selection.path, user->token,
            [progress](qint64 sent, qint64 total) {
                if (progress)
                    progress->setProgress(sent, total);
            })
        .then(qApp, [repo, bloc, progress, isMeeting, ownId, fail, mode = selection.mode](const Result<QString>& result) {
            // The dialog goes before the result is looked at, so success and failure both remove
            // it. The QPointer covers a dialog that was destroyed earlier.
            if (progress)
                progress->close();
            if (result.isFailure()) {
                fail(QStringLiteral("Audio upload failed: ") + result.error(),
                     QStringLiteral("Upload failed: ") + result.error());
                return;
            }
            const QString link = result.value();
            consolePrint(QStringLiteral("Audio uploaded successfully. Sharing link: ") + link);
            // The room can close during the upload. The file then has its link already, but nobody
            // is told of it and the queue is dropped.
            if (!bloc) {
                fail(QStringLiteral("Error picking or uploading audio on desktop: the room is gone"),
                     QStringLiteral("Error: the room is gone"));
                return;
            }
            bloc->serviceManager().shareMusic(
                QJsonObject{{QStringLiteral("link"), link}, {QStringLiteral("playbackMode"), musicPlaybackModeCode(mode)}},
                isMeeting);
            if (ownId.isEmpty()) {
                consolePrint(QStringLiteral("Skipped local desktop music sync: current user id is missing"));
                return;
            }
            // The sharer's own record is set right after the send, without waiting for the
            // server's announcement. It starts at the current time in epoch milliseconds, at
            // position 0.
            DesktopMusicLinkCubit::instance()->setMusicLink(link, ownId, false, QDateTime::currentMSecsSinceEpoch(), 0,
                                                            isMeeting, mode);
            consolePrint(QStringLiteral("Local desktop music player synced for sender: ") + ownId);
        });
}

} // namespace

void musicTapped(ChatBloc& bloc)
{
    consolePrint(QStringLiteral("Music button pressed on desktop"));
    // Read once and handed on to the callback, so the checks, the queue and the share all address
    // the same room kind.
    const bool isMeeting = bloc.variant().socketIsMeeting;
    const auto user = ownUser(isMeeting);
    const std::optional<QString> me = user ? std::optional<QString>(user->id) : std::nullopt;
    // Comes before the microphone test, so a user who fails both sees the conflict message and not
    // the microphone notice.
    if (hasConflict(bloc, isMeeting, me)) {
        customAlert(sharedMediaConflictMessage(), bloc.background1Color, bloc.fontColor)->show();
        return;
    }
    // Having no user record counts as not being on the microphone.
    if (!me || !bloc.speakerQueue.contains(*me)) {
        Constants::showCustomToast(QString::fromUtf8(kNotOnMicNotice), false);
        return;
    }
    consolePrint(QStringLiteral("Opening audio picker with playback mode on desktop"));
    QPointer<ChatBloc> alive(&bloc);
    AudioPickerScreen::pickWithPlaybackMode([alive, isMeeting](const std::optional<MusicSelectionResult>& selection) {
        if (!selection) {
            consolePrint(QStringLiteral("File picking cancelled by user"));
            return;
        }
        consolePrint(QStringLiteral("Selected audio file: ") + selection->path + QStringLiteral(", mode: ")
                     + musicPlaybackModeCode(selection->mode));
        // If the room went away while the picker was open, the choice is dropped before any queue
        // is stored or upload begun.
        if (alive)
            uploadAndShare(alive, isMeeting, *selection);
    });
}

void installInComposer()
{
    // The room is passed in on each call and not captured, so one installed hook serves whichever
    // room the composer belongs to.
    composer_share::hooks().music = [](ChatBloc& bloc) { musicTapped(bloc); };
}

} // namespace music_share
