/*
 * Gives the room controller recording versions of services it talks to, with their calls gathered
 * in one shared log. A test builds a RecordingRoomServices, sets public fields such as registered,
 * viewContext or failClose, passes services() to the controller, then reads the log and the kept
 * state. These fields must be set before the call they steer, since the methods look at them when
 * they run. RecordingGeneralSettingsSource has no log and counts its reads instead.
 */
#pragma once
// Stand-ins for the neighbouring subsystems of the room controller until they are built: each
// records the calls it receives as readable lines ("setBroadcastingCameras a,b false") and keeps
// the little state the controller reads back. Tests use them to see what the controller did.

#include "features/chat/presentation/bloc/room_services.h"

#include <QtCore/QStringList>

#include <memory>

// The calls of every stand-in, in the order they were made.
struct RoomCallLog {
    // Oldest line first; the position is what tells the order of calls between different services.
    QStringList calls;
    // Above zero: only the newest lines are kept, so a long-running program does not grow a log
    // that nobody reads.
    qsizetype limit = 0;
    void add(const QString& line)
    {
        calls.append(line);
        // Trimming happens on adding only. With limit 2 and lines a, b, adding c gives three, so
        // one is removed from the front and b, c remain.
        if (limit > 0 && calls.size() > limit)
            calls.remove(0, calls.size() - limit);
    }
    int count(const QString& prefix) const;
    // The last line starting with prefix, or an empty text.
    QString last(const QString& prefix) const;
};

// Holds one registration and one camera list, with no separate copy per kind of room. No method
// sets the flags to true, so a test sets registered, registeredMeeting and broadcasting itself.
class RecordingCameraBroadcastManager : public CameraBroadcastManager {
public:
    explicit RecordingCameraBroadcastManager(std::shared_ptr<RoomCallLog> log) : m_log(std::move(log)) {}

    void setBroadcastingCameras(const QStringList& userIds, bool isMeeting) override;
    void setPausedCameras(const QStringList& userIds, bool isMeeting) override;
    void removeViewerSilent(const QString& requesterId, bool isMeeting) override;
    void addPendingViewRequest(const QString& requesterId, const QString& requesterName) override;
    void setCameraViewRequestStatus(const QString& broadcasterName, const QString& status, bool isMeeting) override;
    void clearCameraViewRequestStatus(const QString& broadcasterName, bool isMeeting) override;
    void clearRoomState(bool isMeeting) override;
    bool isRegistered() const override { return registered; }
    bool registeredIsMeeting() const override { return registeredMeeting; }
    bool registeredIsBroadcasting() const override { return broadcasting; }
    void showRequestDialog(const QString& requesterId, const QString& requesterName) override;
    void startConsumingCamera(const QString& broadcasterId, const QString& broadcasterName) override;
    void stopBroadcasting() override;
    void unregister() override;

    bool registered = false;
    bool registeredMeeting = false;
    bool broadcasting = false;
    QStringList broadcastingCameras;

private:
    std::shared_ptr<RoomCallLog> m_log;
};

// Keeps the link and user of the regular room only; calls for a meeting are logged and change at
// most the audio-only flag.
class RecordingYoutubeLinkCubit : public YoutubeLinkCubit {
public:
    explicit RecordingYoutubeLinkCubit(std::shared_ptr<RoomCallLog> log) : m_log(std::move(log)) {}

    void setYoutubeLink(const QString& link, const QString& userId, bool paused, bool isMeeting, bool isAudioOnly,
                        std::optional<qint64> startedAt, std::optional<double> pausePosition) override;
    void closeVideo(bool isMeeting, bool isAudioOnly) override;
    void _clearRegularRoomState() override;
    std::optional<QString> link() const override { return m_link; }
    QString userId() const override { return m_userId; }
    bool isAudioOnly() const override { return m_audioOnly; }
    void clearMeetingRoomState() override;

private:
    std::shared_ptr<RoomCallLog> m_log;
    std::optional<QString> m_link;
    QString m_userId;
    bool m_audioOnly = false;
};

// Like the video recorder it stores nothing from meeting calls, so link() and userId() answer for
// the regular room.
class RecordingMusicLinkCubit : public MusicLinkCubit {
public:
    explicit RecordingMusicLinkCubit(std::shared_ptr<RoomCallLog> log) : m_log(std::move(log)) {}

    // C++ takes a default argument from the static type, so this one counts only for calls made
    // through this class, not through a MusicLinkCubit pointer.
    void setMusicLink(const QString& link, const QString& userId, bool paused, qint64 startTime, qint64 pausePosition,
                      bool isMeeting, PlaybackMode mode = PlaybackMode::single) override;
    void closeMusic(bool isMeeting) override;
    void clearMeetingStateIfActive() override;
    std::optional<QString> link() const override { return m_link; }
    QString userId() const override { return m_userId; }

    bool failClose = false; // closeMusic throws, as a broken music player would

private:
    std::shared_ptr<RoomCallLog> m_log;
    std::optional<QString> m_link;
    QString m_userId;
};

// Keeps no vote state: the log lines are the whole record.
class RecordingVoteLiveResultsStore : public VoteLiveResultsStore {
public:
    explicit RecordingVoteLiveResultsStore(std::shared_ptr<RoomCallLog> log) : m_log(std::move(log)) {}
    void startVote(const QString& voteId) override;
    void updateFromEvent(const QJsonObject& results) override;

private:
    std::shared_ptr<RoomCallLog> m_log;
};

// Shows nothing on screen. Dialog callbacks are stored and run only when somebody calls them, and
// overlays are reduced to flags.
class RecordingRoomUi : public RoomUi {
public:
    explicit RecordingRoomUi(std::shared_ptr<RoomCallLog> log) : m_log(std::move(log)) {}

    void getImgDialog(const QString& roomId, const QString& token, const QString& memberId, const QJsonObject& notice,
                      const QColor& background, const QColor& font) override;
    void messageDialog(const QString& from, const QString& text, const QColor& background1, const QColor& background2,
                       const QColor& font) override;
    void messageShapeDialog(const QString& from, const QString& text, const QColor& background1,
                            const QColor& background2, const QColor& font,
                            const std::optional<QString>& imageUrl = std::nullopt) override;
    void voteDialog(const QString& voteId, const QString& question, const QString& createdBy, const QColor& background1,
                    const QColor& background2, const QColor& font,
                    std::function<void(const QString& choice)> onChoice) override;
    void inviteMeetingDialog(const QString& title, const QColor& background, const QColor& font) override;
    void leaveConfirmDialog(const QString& question, const QColor& background1, const QColor& background2,
                            const QColor& font, double sideInset, std::function<void()> onAgree) override;
    bool showBilliardsOverlay(bool isMeeting, std::function<void()> reopen) override;
    void removeBilliardsOverlay(bool meetingOnly) override;
    void removeLudoOverlay(bool meetingOnly) override;
    void openBilliardsScreen(bool isMeeting) override;
    bool hasViewContext() const override { return viewContext; }
    QFuture<Result<QString>> loadSound(const QString& fileName) override;
    void clearEntryEffects(const std::optional<QString>& roomId) override;
    void enqueueEntryEffect(const QJsonValue& payload, const QString& roomId, bool isInitialEntry) override;

    // When false, showBilliardsOverlay() reports failure as well and stores no callback.
    bool viewContext = true;
    bool billiardsShown = false;
    // No method here sets this to true; a test that needs an open overlay sets it before the
    // controller acts.
    bool ludoShown = false;
    QString failSound;                          // loadSound of this file fails
    // Empty until voteDialog() has run. Calling an empty std::function throws
    // std::bad_function_call, so make sure the dialog was opened first; the same goes for the two
    // callbacks below.
    std::function<void(const QString&)> lastVoteChoice; // the vote dialog's answer
    std::function<void()> lastLeaveAgree;       // the leave dialog's "agree"
    std::function<void()> lastBilliardsReopen;  // the billiards icon's tap

private:
    std::shared_ptr<RoomCallLog> m_log;
};

class RecordingGeneralSettingsSource : public GeneralSettingsSource {
public:
    QFuture<QList<SettingModel>> getGeneralInfo() override;
    // Fill this before the read: each future is made from the rows at that moment, and later
    // changes do not reach it.
    QList<SettingModel> rows;
    int reads = 0; // how often the settings were read
};

// One instance records for every player made by the factory in services(), so failStop acts on all
// of them.
class RecordingRoomSoundPlayer : public RoomSoundPlayer {
public:
    explicit RecordingRoomSoundPlayer(std::shared_ptr<RoomCallLog> log) : m_log(std::move(log)) {}
    void play(const QString& path) override;
    void stop() override;

    bool failStop = false;

private:
    std::shared_ptr<RoomCallLog> m_log;
};

// A full set of stand-ins writing into one log.
struct RecordingRoomServices {
    // Must stay the first member: members are initialised in declaration order, and the recorders
    // below take this pointer in their initialisers.
    std::shared_ptr<RoomCallLog> log = std::make_shared<RoomCallLog>();
    // Typed as the concrete class so that a test reaches the recorder's own fields, while
    // services() hands the same object to the controller.
    std::shared_ptr<RecordingCameraBroadcastManager> cameras = std::make_shared<RecordingCameraBroadcastManager>(log);
    std::shared_ptr<RecordingMusicLinkCubit> music = std::make_shared<RecordingMusicLinkCubit>(log);
    std::shared_ptr<RecordingVoteLiveResultsStore> votes = std::make_shared<RecordingVoteLiveResultsStore>(log);
    std::shared_ptr<RecordingRoomUi> ui = std::make_shared<RecordingRoomUi>(log);
    std::shared_ptr<RecordingGeneralSettingsSource> generalSettings = std::make_shared<RecordingGeneralSettingsSource>();
    // Not handed out itself: the factory must return a unique_ptr, so services() wraps this shared
    // player in forwarders.
    std::shared_ptr<RecordingRoomSoundPlayer> player = std::make_shared<RecordingRoomSoundPlayer>(log);
    // Shared with the factory, so the count stays valid for whichever of the two lives longer.
    std::shared_ptr<int> playersMade = std::make_shared<int>(0); // how often the controller made its player

    // The services for a controller; its player factory records into the same log.
    RoomServices services();
};
