/*
 * Builds the set of collaborators that a room controller is given on the desktop. Calls from the
 * controller go through small adapters to dialogs, the entry effect coordinator, the vote holder,
 * the saved settings and libmpv sound players. The adapters are made anew for each
 * makeDesktopRoomServices call, while the camera manager, the vote results and the music link come
 * from run-wide instances, so two controllers built this way share those. Unavailable settings or
 * a failed sound are written to the console and do not stop the room.
 */
#include "core/di/desktop_room_services.h"

#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "core/services/custom_alert.h"
#include "core/services/room_sound_players.h"
#include "features/chat/presentation/bloc/recording_room_services.h"
#include "features/chat/presentation/controllers/load_sound.h"
#include "features/chat/presentation/controllers/message_dialog_controller.h"
#include "features/chat/presentation/controllers/get_img_dialog.h"
#include "features/chat/presentation/controllers/leave_confirm_dialog.h"
#include "features/chat/presentation/controllers/profile_entry_effect_coordinator.h"
#include "features/chat/presentation/controllers/vote_dialogs.h"
#include "features/chat/presentation/controllers/vote_live_results.h"
#include "features/chat/presentation/widgets/camera/camera_broadcast_manager.h"
#include "features/chat/presentation/widgets/music/music_link_cubit.h"
#include "features/chat/presentation/widgets/music/music_share_action.h"
#include "features/chat/presentation/widgets/youtube/youtube_share_action.h"
#include "features/entry_dialog/dialog/data/entry_dialog_repo.h"
#include "features/games/billiards/games_room_ui.h"
#include "features/meeting_entry/meeting_dialogs.h"

#include "mpv_library.h"
#include "mpv_player.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPromise>

namespace {

// Forwards the controller's view requests to free functions and the entry effect coordinator.
// Several methods bear the name of the function they call, so the leading :: is required: without
// it the name would find the method itself instead of the free function.
class DesktopRoomUi : public GamesRoomUi {
public:
    using GamesRoomUi::GamesRoomUi;

    void messageDialog(const QString& from, const QString& text, const QColor& background1, const QColor& background2,
                       const QColor& font) override
    {
        ::messageDialog(from, text, background1, background2, font)->show();
    }

    void messageShapeDialog(const QString& from, const QString& text, const QColor& background1,
                            const QColor& background2, const QColor& font,
                            const std::optional<QString>& imageUrl) override
    {
        ::messageShapeDialog(from, text, background1, background2, font, imageUrl)->show();
    }

    void getImgDialog(const QString& roomId, const QString& token, const QString& memberId, const QJsonObject& notice,
                      const QColor& background, const QColor& font) override
    {
        ::getImgDialog(roomId, token, memberId, notice, background, font);
    }

    void voteDialog(const QString& voteId, const QString& question, const QString& createdBy,
                    const QColor& background1, const QColor& background2, const QColor& font,
                    std::function<void(const QString& choice)> onChoice) override
    {
        showVoteDialog(voteId, question, createdBy, background1, background2, font, std::move(onChoice));
    }

    void leaveConfirmDialog(const QString& question, const QColor& background1, const QColor& background2,
                            const QColor& font, double sideInset, std::function<void()> onAgree) override
    {
        ::leaveConfirmDialog(question, background1, background2, font, sideInset, std::move(onAgree));
    }

    void inviteMeetingDialog(const QString&, const QColor& background, const QColor& font) override
    {
        // The invitation is given the colours alone; the method's first argument is ignored. A
        // false result means that no dialog was shown, and the console line is then the only
        // trace.
        if (!showInviteMeetingDialog(background, font))
            consolePrint(QStringLiteral("The meeting invitation cannot be shown without a room"));
    }

    bool hasViewContext() const override { return true; }

    QFuture<Result<QString>> loadSound(const QString& fileName) override { return ::loadSound(fileName); }

    void clearEntryEffects(const std::optional<QString>& roomId) override
    {
        ProfileEntryEffectCoordinator::instance().clearRoom(roomId);
    }

    void enqueueEntryEffect(const QJsonValue& payload, const QString& roomId, bool isInitialEntry) override
    {
        ProfileEntryEffectCoordinator::instance().enqueuePayload(payload, roomId, isInitialEntry);
    }
};

// The run's one holder of the live vote results, which the vote dialogs follow.
class DesktopVoteStore : public VoteLiveResultsStore {
public:
    // The store has no state of its own, so every instance works on the same holder.
    void startVote(const QString& voteId) override { VoteLiveResultsHolder::instance().startVote(voteId); }
    void updateFromEvent(const QJsonObject& results) override { VoteLiveResultsHolder::instance().updateFromEvent(results); }
};

// The general settings the user saved on the settings page.
class StoredGeneralSettings : public GeneralSettingsSource {
public:
    // Reads the saved rows through a repository looked up at each call. A lookup that throws and a
    // read that fails both end in an empty list, so the caller cannot tell either from a user who
    // has saved nothing; only the console line differs.
    QFuture<QList<SettingModel>> getGeneralInfo() override
    {
        std::shared_ptr<EntryDialogRepo> repo;
        try {
            repo = appServiceLocator().get<EntryDialogRepo>();
        } catch (const std::exception& e) {
            consolePrint(QStringLiteral("General settings are not available: ") + QString::fromUtf8(e.what()));
            return QtFuture::makeReadyFuture(QList<SettingModel>());
        }
        // With qApp as context the conversion runs on the application object's thread, whichever
        // thread finishes the read.
        return repo->getGeneralInfo().then(qApp, [](const Result<QList<GeneralSetting>>& rows) {
            QList<SettingModel> out;
            if (rows.isFailure()) {
                consolePrint(QStringLiteral("General settings could not be read: ") + rows.error());
                return out;
            }
            // Only key and value are carried over; the first field of SettingModel stays empty.
            for (const GeneralSetting& row : rows.value())
                out.append(SettingModel{QString(), row.key, row.value});
            return out;
        });
    }
};

// Room sounds through libmpv. A sound whose player cannot be made is not heard; the next sound
// tries again, so one failure does not silence the room for the rest of the run.
class MpvRoomSoundPlayer : public RoomSoundPlayer {
public:
    // The clock starts with the player, so the time handed to m_sounds at each play is the
    // milliseconds since this player was made, not a time of day.
    MpvRoomSoundPlayer() : m_sounds(options()) { m_clock.start(); }
    void play(const QString& path) override
    {
        const bool played = m_sounds.play(path, m_clock.elapsed());
        // Told once per run of failures, not at every message of a busy room.
        if (!played && !m_failing)
            consolePrint(QStringLiteral("A room sound could not be played: ") + m_sounds.errorString());
        // A run of fail, fail, success, fail writes two lines, for the first and the fourth,
        // because the success clears the flag.
        m_failing = !played;
    }
    void stop() override { m_sounds.stop(); }

private:
    static MpvPlayer::Options options()
    {
        MpvPlayer::Options options;
        // Empty when the variable is not set.
        options.audioOutput = qEnvironmentVariable("MORVEX_AUDIO_OUTPUT");
        return options;
    }

    RoomSoundPlayers m_sounds;
    bool m_failing = false;
    QElapsedTimer m_clock;
};

} // namespace

RoomServices makeDesktopRoomServices()
{
    // The room's sounds will need libmpv: read it now, off the window thread.
    MpvLibrary::preload();
    auto log = std::make_shared<RoomCallLog>();
    // What the room asked of its views, the latest calls only, for diagnosis.
    log->limit = 100;
    RoomServices services;
    // One camera manager for the run: the room windows' views already hold it.
    auto cameraHooks = DesktopCameraBroadcastManager::desktopHooks([] { return std::make_unique<MpvRoomSoundPlayer>(); });
    std::shared_ptr<DesktopCameraBroadcastManager> cameras = DesktopCameraBroadcastManager::instance();
    // An existing manager keeps its identity and only gets new hooks, so pointers to it taken
    // earlier stay good; otherwise a new one is made and published for later calls. cameraHooks is
    // moved from in both branches and must not be read afterwards.
    if (cameras) {
        cameras->setHooks(std::move(cameraHooks));
    } else {
        cameras = std::make_shared<DesktopCameraBroadcastManager>(std::move(cameraHooks));
        DesktopCameraBroadcastManager::setInstance(cameras);
    }
    services.cameras = cameras;
    services.music = DesktopMusicLinkCubit::instance();
    music_share::installInComposer();
    youtube_share::installInComposer();
    services.votes = std::make_shared<DesktopVoteStore>();
    services.ui = std::make_shared<DesktopRoomUi>(log);
    services.generalSettings = std::make_shared<StoredGeneralSettings>();
    // Each call gives a new player with its own clock and failure flag, so a failing player does
    // not silence the reports of another.
    services.makePlayer = [] { return std::make_unique<MpvRoomSoundPlayer>(); };
    return services;
}
