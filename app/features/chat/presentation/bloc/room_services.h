#pragma once
// What the room controller drives in neighbouring subsystems (media client, cameras, shared media,
// votes, room dialogs and overlays, entry effects, sound files), each as a small interface. The
// subsystems implement them; until they land, the recording implementations of
// recording_room_services.h stand in and keep a readable list of the calls made.

#include "core/functions/result.h"
#include "core/model/setting_model.h"
#include "features/room/room_client_repository.h"

#include <QtCore/QFuture>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

#include <functional>
#include <memory>
#include <optional>

// The media client of one room (features/room, lib morvex_room_media_api).

// The camera broadcasts of the public room and the meeting, and the manager a room window
// registers while it is open.
class CameraBroadcastManager {
public:
    virtual ~CameraBroadcastManager() = default;

    virtual void setBroadcastingCameras(const QStringList& userIds, bool isMeeting) = 0;
    virtual void setPausedCameras(const QStringList& userIds, bool isMeeting) = 0;
    virtual void removeViewerSilent(const QString& requesterId, bool isMeeting) = 0;
    virtual void addPendingViewRequest(const QString& requesterId, const QString& requesterName) = 0;
    virtual void setCameraViewRequestStatus(const QString& broadcasterName, const QString& status, bool isMeeting) = 0;
    virtual void clearCameraViewRequestStatus(const QString& broadcasterName, bool isMeeting) = 0;
    virtual void clearRoomState(bool isMeeting) = 0;

    // The registered manager of the open room window.
    virtual bool isRegistered() const = 0;
    virtual bool registeredIsMeeting() const = 0;
    virtual bool registeredIsBroadcasting() const = 0; // its media client is producing the camera
    virtual void showRequestDialog(const QString& requesterId, const QString& requesterName) = 0;
    virtual void startConsumingCamera(const QString& broadcasterId, const QString& broadcasterName) = 0;
    virtual void stopBroadcasting() = 0;
    virtual void unregister() = 0;

    // Takes down one room's camera state, and the registration when that room's window holds it:
    // the meeting window closing leaves the public room's cameras as they are, and the reverse.
    void releaseRoom(bool isMeeting)
    {
        if (isRegistered() && registeredIsMeeting() == isMeeting)
            unregister();
        clearRoomState(isMeeting);
    }
};

// The public room's shared video.
class YoutubeLinkCubit {
public:
    virtual ~YoutubeLinkCubit() = default;
    virtual void setYoutubeLink(const QString& link, const QString& userId, bool paused, bool isMeeting,
                                bool isAudioOnly, std::optional<qint64> startedAt,
                                std::optional<double> pausePosition) = 0;
    virtual void closeVideo(bool isMeeting, bool isAudioOnly) = 0;
    virtual void _clearRegularRoomState() = 0;
    // The state: the link (none when nothing is shared), the sharer and the audio-only flag.
    virtual std::optional<QString> link() const = 0;
    virtual QString userId() const = 0;
    virtual bool isAudioOnly() const = 0;
    // One holder carries the public room's and the meeting's video: whose the current record is.
    virtual bool isMeetingRecord() const { return false; }
    // Replaces a meeting record by the cleared one; the public room's record kept aside stays.
    virtual void clearMeetingRoomState() {}
};

// The shared music.
class MusicLinkCubit {
public:
    enum class PlaybackMode { single, repeatOne, playAll };
    static PlaybackMode musicPlaybackModeFromCode(const QJsonValue& code);

    virtual ~MusicLinkCubit() = default;
    virtual void setMusicLink(const QString& link, const QString& userId, bool paused, qint64 startTime,
                              qint64 pausePosition, bool isMeeting, PlaybackMode mode = PlaybackMode::single) = 0;
    virtual void closeMusic(bool isMeeting) = 0;
    // Empties the shown record only when it is the meeting's; nothing is sent.
    virtual void clearMeetingStateIfActive() = 0;
    virtual std::optional<QString> link() const = 0;
    virtual QString userId() const = 0;
    // Whether the current music belongs to the meeting.
    virtual bool isMeetingRecord() const { return false; }
};

// The live results of the running vote.
class VoteLiveResultsStore {
public:
    virtual ~VoteLiveResultsStore() = default;
    virtual void startVote(const QString& voteId) = 0;
    virtual void updateFromEvent(const QJsonObject& results) = 0;
};

// The room's dialogs, floating game icons and sound files that belong to other subsystems.
class RoomUi {
public:
    virtual ~RoomUi() = default;

    // Picture approval for a member's picture.
    virtual void getImgDialog(const QString& roomId, const QString& token, const QString& memberId,
                              const QJsonObject& notice, const QColor& background, const QColor& font) = 0;
    virtual void messageDialog(const QString& from, const QString& text, const QColor& background1,
                               const QColor& background2, const QColor& font) = 0;
    virtual void messageShapeDialog(const QString& from, const QString& text, const QColor& background1,
                                    const QColor& background2, const QColor& font,
                                    const std::optional<QString>& imageUrl = std::nullopt) = 0;
    virtual void voteDialog(const QString& voteId, const QString& question, const QString& createdBy,
                            const QColor& background1, const QColor& background2, const QColor& font,
                            std::function<void(const QString& choice)> onChoice) = 0;
    virtual void inviteMeetingDialog(const QString& title, const QColor& background, const QColor& font) = 0;
    // The leave confirmation; onAgree runs when the user agrees.
    virtual void leaveConfirmDialog(const QString& question, const QColor& background1, const QColor& background2,
                                    const QColor& font, double sideInset, std::function<void()> onAgree) = 0;

    // The floating billiards icon of the room's match (the meeting's when isMeeting); reopen runs
    // when it is tapped. True when an icon is shown.
    virtual bool showBilliardsOverlay(bool isMeeting, std::function<void()> reopen) = 0;
    // The floating game buttons a leave takes: with meetingOnly the meeting's own, else every one
    // (the public room's leave ends a meeting over it too).
    virtual void removeBilliardsOverlay(bool meetingOnly) = 0;
    virtual void removeLudoOverlay(bool meetingOnly) = 0;
    // The billiards screen of the room (the public room's, or the meeting's) on its online page,
    // difficulty medium.
    virtual void openBilliardsScreen(bool isMeeting) = 0;

    // Whether the navigation has a view to open overlays on.
    virtual bool hasViewContext() const = 0;

    // A room sound file: its local path, or a failure text.
    virtual QFuture<Result<QString>> loadSound(const QString& fileName) = 0;
    // Drops the pending entry effects of that room.
    virtual void clearEntryEffects(const std::optional<QString>& roomId) = 0;
    // Queues a member's entry effect (the own one on entry when isInitialEntry).
    virtual void enqueueEntryEffect(const QJsonValue& payload, const QString& roomId, bool isInitialEntry) = 0;
};

// The saved general settings of the entry dialog, in table order.
class GeneralSettingsSource {
public:
    virtual ~GeneralSettingsSource() = default;
    virtual QFuture<QList<SettingModel>> getGeneralInfo() = 0;
};

// The controller's own sound player, reused for every room.
class RoomSoundPlayer {
public:
    virtual ~RoomSoundPlayer() = default;
    // Opens the file and plays it; fails when it cannot be played.
    virtual void play(const QString& path) = 0;
    virtual void stop() = 0;
};

// Everything above, handed to the controller once.
struct RoomServices {
    std::shared_ptr<CameraBroadcastManager> cameras;
    std::shared_ptr<MusicLinkCubit> music;
    std::shared_ptr<VoteLiveResultsStore> votes;
    std::shared_ptr<RoomUi> ui;
    std::shared_ptr<GeneralSettingsSource> generalSettings;
    std::function<std::unique_ptr<RoomSoundPlayer>()> makePlayer;
};
