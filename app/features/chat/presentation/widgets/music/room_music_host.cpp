/*
 * Keeps at most one floating music player in step with the shared music record. bindTo subscribes
 * to the holder, and each state change runs follow, which decides afresh whether a player is
 * wanted and then builds, updates or removes it. Whether m_model exists is the whole shown state,
 * so shownChanged is emitted when it appears and when it goes. The player reaches the user, the
 * speakers, the upload and the share through hooks that follow fills in while building it.
 */
#include "features/chat/presentation/widgets/music/room_music_host.h"

#include "core/constants/constants.h"
#include "core/constants/system_settings.h"
#include "features/chat/data/remote/chat_fetcher_impl.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/speaker_cubit.h"
#include "features/chat/presentation/controllers/volume_bloc.h"
#include "features/chat/presentation/widgets/music/audio_picker_screen.h"
#include "features/chat/presentation/widgets/music/mpv_music_audio_player.h"
#include "features/chat/presentation/widgets/music/music_floating_controller.h"
#include "features/chat/presentation/widgets/music/music_floating_model.h"
#include "features/chat/presentation/widgets/music/music_link_cubit.h"

#include <QtCore/QCoreApplication>

// Returns a reference to the static, so assigning through it changes the factory for players built
// later, while a player already showing keeps its own.
RoomMusicHost::PlayerFactory& RoomMusicHost::playerFactory()
{
    static PlayerFactory factory = [] {
        return std::make_unique<MpvMusicAudioPlayer>(qEnvironmentVariable("MORVEX_AUDIO_OUTPUT"),
                                                     SystemSettings::instance().restBase());
    };
    return factory;
}

RoomMusicHost::RoomMusicHost(QObject* parent)
    : QObject(parent)
{
    // The window's host binds once the event loop runs, so that a test's binding comes first.
    QMetaObject::invokeMethod(this, [this] {
        if (!m_bound)
            bindTo(RoomContext::current(), DesktopMusicLinkCubit::instance());
    }, Qt::QueuedConnection);
}

// Defined here because the header only declares MusicFloatingModel, and destroying the unique_ptr
// needs the full type.
RoomMusicHost::~RoomMusicHost() = default;

void RoomMusicHost::bindTo(ChatBloc* bloc, std::shared_ptr<DesktopMusicLinkCubit> cubit)
{
    // Set even when the arguments are null, so the queued default binding does not replace an
    // explicit binding to nothing.
    m_bound = true;
    // Without this, changes in the former holder would go on triggering follow after a rebind.
    if (m_stateConnection)
        disconnect(m_stateConnection);
    m_bloc = bloc;
    m_cubit = std::move(cubit);
    if (m_cubit)
        m_stateConnection = connect(m_cubit.get(), &DesktopMusicLinkCubit::stateChanged, this, &RoomMusicHost::follow);
    // The holder may already carry a record whose signal has passed, so the state is read once
    // right away. With a null room or holder this removes a player that is showing.
    follow();
}

bool RoomMusicHost::shown() const
{
    return m_model != nullptr;
}

MusicFloatingModel* RoomMusicHost::model() const
{
    return m_model.get();
}

void RoomMusicHost::follow()
{
    bool wanted = false;
    if (m_bloc && m_cubit) {
        const MusicStateModel& record = m_cubit->widgetMusicState();
        // Can be null, and then only records sent by the server qualify. For example, an
        // unconfirmed record of user "7" shows when the own id is "7" and stays hidden for user
        // "8".
        const auto own = m_bloc->variant().ownUser(MainUserSession::instance());
        // Each room shows its own music. A record of the user's own making shows at once;
        // others' only once the server sent them.
        wanted = record.hasLink()
            && m_bloc->variant().showsSharedMedia(record.isMeeting, RoomSession::instance().meetingUiActive)
            && (record.isServer || (own && record.userId.value_or(QString()) == own->id));
    }
    if (!wanted) {
        if (m_model) {
            // The view lets go of the model before it goes.
            MusicFloatingModel* old = m_model.release();
            // release() has already emptied m_model, so a listener that reads the properties now
            // gets false and null. The object itself lives until the event loop runs
            // deleteLater(), since views may still touch it during the signal.
            emit shownChanged();
            old->deleteLater();
        }
        return;
    }
    if (m_model) {
        // A running player takes the new record in place. Rebuilding it would replace the audio
        // player on every pause or resume.
        m_model->controller()->update(m_cubit->widgetMusicState());
        return;
    }
    // Who the user is and who speaks are read from the room's own records each time, never copied.
    MusicFloatingController::Hooks h = MusicFloatingController::Hooks::desktop(this);
    QPointer<ChatBloc> room = m_bloc;
    // Looks the user up on each call, so a changed session is seen. Once the room is gone it falls
    // back to the public room's user. The hooks below ignore their bool argument because the
    // room's variant already picks the right user.
    const auto own = [room]() -> std::shared_ptr<RemoteUser> {
        return room ? room->variant().ownUser(MainUserSession::instance()) : MainUserSession::instance().user;
    };
    h.currentUserId = [own](bool) {
        const auto user = own();
        return user ? std::optional<QString>(user->id) : std::nullopt;
    };
    h.currentUsername = [own](bool) {
        const auto user = own();
        return user ? std::optional<QString>(user->username) : std::nullopt;
    };
    h.currentToken = [own](bool) {
        const auto user = own();
        return user ? std::optional<QString>(user->token) : std::nullopt;
    };
    QPointer<ChatBloc> bloc = m_bloc;
    h.speakerQueue = [bloc](bool) { return bloc ? bloc->speakerQueue : QStringList(); };
    h.upload = [](const QString& path, const QString& token, const QVariantMap& context,
                  MusicFloatingController::UploadDone done) {
        auto fetcher = std::make_shared<ChatFetcherImpl>();
        // Capturing fetcher keeps it alive until the answer comes. done receives success and
        // failure alike.
        fetcher->uploadMusic(context, {}, path, token).then(qApp, [fetcher, done](const Result<QString>& r) {
            done(r);
        });
    };
    h.pickSong = [](std::function<void(const std::optional<MusicSelectionResult>&)> done) {
        AudioPickerScreen::pickWithPlaybackMode(std::move(done));
    };
    h.uploadWithProgress = [](const QString& path, const QString& token, const QVariantMap& context,
                              MusicFloatingController::UploadDone done) {
        QPointer<MusicUploadProgress> progress = MusicUploadProgress::show();
        auto fetcher = std::make_shared<ChatFetcherImpl>();
        fetcher
            ->uploadMusic(context, {}, path, token,
                          [progress](qint64 sent, qint64 total) {
                              if (progress)
                                  progress->setProgress(sent, total);
                          })
            .then(qApp, [fetcher, progress, done](const Result<QString>& r) {
                // The dialog is closed before done runs, so whatever done shows next does not
                // compete with it.
                if (progress)
                    progress->close();
                done(r);
            });
    };
    h.toast = [](const QString& text) { Constants::showCustomToast(text, false); };
    h.shareMusic = [bloc](const QJsonObject& payload, bool isMeeting) {
        // A share requested after the room has gone is dropped without a notice.
        if (bloc)
            bloc->serviceManager().shareMusic(payload, isMeeting);
    };
    h.usernameOf = [](bool isMeeting, const QString& userId) -> std::optional<QString> {
        const auto& session = RoomSession::instance();
        // Searches the members currently listed for that room kind, so someone who has left gives
        // no name.
        for (const RemoteUser& user : isMeeting ? session.meetingJoinedUsers : session.joinedUsers) {
            if (user.id == userId)
                return user.username;
        }
        return std::nullopt;
    };
    // The owner's avatar pulses through the room's speaking levels, keyed by user name.
    QPointer<VolumeBloc> volume = m_bloc->volumeBloc();
    h.volumeChange = [volume](const QString& username, double level) {
        if (volume)
            volume->add(VolumeChange{username, level});
    };
    // May be null. The controller then starts as not muted and gets no mute updates.
    SpeakerCubit* speaker = m_bloc->speakerCubit();
    // The present mute state goes in through the constructor, because the connection below only
    // reports later changes.
    auto controller = std::make_unique<MusicFloatingController>(playerFactory()(), m_cubit, std::move(h),
                                                                m_cubit->widgetMusicState(),
                                                                speaker && speaker->isMuted());
    if (speaker) {
        MusicFloatingController* logic = controller.get();
        // With the speaker as sender and the controller as context, Qt ends the connection when
        // either is destroyed, so the raw pointers in the lambda are valid whenever it runs.
        connect(speaker, &BlocBase::stateChanged, logic, [logic, speaker] { logic->setSpeakerOff(speaker->isMuted()); });
    }
    m_model = std::make_unique<MusicFloatingModel>(this);
    m_model->setMainColor(m_bloc->background1Color);
    // Takes the controller over and leaves the local pointer empty, so the mute connection has to
    // be made before this. The signal comes last so that views find a complete model.
    m_model->attach(std::move(controller), m_cubit);
    emit shownChanged();
}
