// CHAT_BLOC_HEADER_READY
#pragma once
// The controller of the public room the user is in; one instance for the run. It joins a room,
// turns server events into states for the room window, carries the room's state (RoomAttrs),
// applies room notices and supervisor commands, and leaves the room.

#include "bloc.h"

#include "features/chat/data/models/private_msg_model.h"
#include "features/chat/data/models/remote_user.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/socket/real_chat_repo.h"
#include "features/chat/domain/models/read_user_private_message_model.h"
#include "features/chat/presentation/bloc/chat_event.h"
#include "features/chat/presentation/bloc/chat_state.h"
#include "features/chat/presentation/bloc/enter_model.h"
#include "features/chat/presentation/bloc/first_position_index.h"
#include "features/chat/presentation/bloc/room_attrs.h"
#include "features/chat/presentation/bloc/room_services.h"
#include "features/chat/presentation/bloc/room_variant.h"
#include "features/room/mic_startup_watchdog.h"

#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QPointer>
#include <QtCore/QSizeF>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class AdminCommandsUseCase;
class ScreenSaverInhibitor;
class ChangeRoomMeetingPassword;
class CurrentPageCubit;
class EmojiCubit;
class PrivateChatBloc;
class SendImgUseCase;
class SetRoomDetailsUseCase;
class SpeakerCubit;
class VolumeBloc;

// The room controller's one-shot and periodic delays; tests shorten them.
struct ChatBlocTimings {
    int typingStartMs = 1500;     // typing announced after the first key stroke of a burst
    int typingIdleMs = 2000;      // typing end announced after the last key stroke
    int presenceNoticeMs = 350;   // "new-user" and "dis-user" are handled after this
    int cameraAnswerMs = 800;     // an accepted camera view is opened after this
    int micWatchdogMs = MicStartupWatchdog::kDefaultIntervalMs;
    int ownEntryEffectMs = 300;   // the own entry effect after "started"
};

// Compiled once, in chat_variants.cpp, rather than in every file that adds an event.
extern template class Bloc<ChatEvent, ChatState>;

class ChatBloc : public Bloc<ChatEvent, ChatState>, public RoomAttrs {
public:
    using Timings = ChatBlocTimings;

    ChatBloc(std::shared_ptr<VolumeBloc> volumeBloc, std::shared_ptr<SendImgUseCase> sendImgUseCase,
             std::shared_ptr<ChangeRoomMeetingPassword> changeRoomMeetingPassword,
             std::shared_ptr<AdminCommandsUseCase> adminCommandsUseCase,
             std::shared_ptr<SetRoomDetailsUseCase> setRoomDetailsUseCase,
             std::shared_ptr<CurrentPageCubit> currentPageCubit, std::shared_ptr<RealChatRepo> realChatRepo,
             std::shared_ptr<YoutubeLinkCubit> youtubeLinkCubit, std::shared_ptr<SpeakerCubit> speakerCubit,
             std::shared_ptr<PrivateChatBloc> privateChatBloc, RoomServices services = {},
             Timings timings = Timings(), QObject* parent = nullptr);
    ~ChatBloc() override;

    // --- start-up and window support ---
    // Copies the saved general settings into the room store, announces the private-message
    // setting and loads the sounds. Completes when the settings are applied. A row of an unknown
    // key is passed over; without an "RSM" row or an own user nothing is announced.
    QFuture<void> fetchSetting();
    // Loads the room's sounds in turn; one that cannot be loaded stays unset.
    QFuture<void> loadSounds();
    // The opening rows of the public list, once per room; windowSize gives the picture's height.
    void initChatMsgList(const QSizeF& windowSize);
    // Closes the emoji panel and the keyboard before a bubble opens a menu.
    void loadingFunction();
    // The four chrome colours from the current room.
    void getColor();
    // A diagnostics snapshot of the room state.
    QVariantMap _desktopRoomState() const;

    // --- join and server listeners ---
    // Opens the room socket with the entry query; action runs with the raw "started" payload.
    void serviceConnectRaw(const SocketQuery& query, std::function<void(const QJsonValue& started)> action);

    // --- room notices and commands ---
    void roomCallBackHandler(const QJsonObject& notice);
    void command(const QString& from, const QString& type, const QString& msg = {},
                 const std::optional<RemoteUser>& userModel = std::nullopt, const QString& userId = {});
    void broadCastCallBackHandler(const QJsonValue& payload);
    void knockRoomCallBackListener(const QJsonValue& payload);

    // --- own status ---
    // Publishes the own icon and status; with userModel, its picture is taken.
    void changeStatus(const std::optional<RemoteUser>& userModel = std::nullopt);

    // --- leaving ---
    // The leave confirmation; action runs when the user agrees.
    void onBack(std::function<void()> action, const QSizeF& size);
    // The acknowledged leave of the room socket.
    void socketDisconnect();
    // Brings the controller back to its between-rooms state; never throws.
    void leaveRoom();

    // --- which room this controller runs: the public room (the default) or the meeting ---
    const RoomVariant& variant() const { return m_variant; }
    // Set once, before the controller is used.
    void setVariant(const RoomVariant& variant) { m_variant = variant; }
    // This controller's slots of the shared stores and its socket, as its variant chooses them.
    std::shared_ptr<RemoteUser>& ownUserSlot() const;
    std::shared_ptr<RemoteUser> ownUser() const { return ownUserSlot(); }
    const std::optional<RoomModel>& roomRecord() const;
    QList<RemoteUser>& joinedMembers() const;
    QList<RemoteUser>& ignoredMembers() const;
    bool& privateTextFieldEnabled() const;
    bool onMeetingSocket() const { return m_variant.socketIsMeeting; }
    // The room id this room's requests carry, from the current room record; empty without one.
    QString requestRoomId() const;

    // --- collaborators and records the windows read ---
    ServiceManager& serviceManager() { return *m_serviceManager; }
    const std::optional<EnterModel>& publicEnterModel() const { return m_publicEnterModel; }
    std::optional<EnterModel> meetingEnterModel;  // set by the meeting dialogs
    PrivateChatBloc* privateChatBloc() const { return m_privateChatBloc.get(); }
    CurrentPageCubit* currentPageCubit() const { return m_currentPageCubit.get(); }
    SpeakerCubit* speakerCubit() const { return m_speakerCubit.get(); }
    VolumeBloc* volumeBloc() const { return m_volumeBloc.get(); }
    YoutubeLinkCubit* youtubeLinkCubit() const { return m_youtubeLinkCubit.get(); }
    RealChatRepo* realChatRepo() const { return m_realChatRepo.get(); }
    const RoomServices& services() const { return m_services; }
    MicStartupWatchdog& micStartupWatchdog() { return *m_micStartupWatchdog; }
    const Timings& timings() const { return m_timings; }
    // Counts the rooms: every entry and every leave starts a new generation, so that delayed work
    // started for one room does nothing after it was left or in the next one.
    quint64 roomGeneration() const { return m_roomGeneration; }
    // Whether the last stay ended by a kick or a ban; false again from the next entry. The meeting's
    // return path reads it so that it does not restore a public room the user was sent away from.
    bool leftByForce() const { return m_leftByForce; }
    // Runs after a kick or a ban, once this controller's room is left and before the home page;
    // the meeting's owner uses it to leave the public room underneath too.
    std::function<void()> onForcedExit;
    // A meeting's: the public room it runs beside, set by the meeting's owner.
    QPointer<ChatBloc> besideRoom;
    // Whether the stay ended by a kick or a ban, of this room or of the public room a meeting runs
    // beside: either way the user went home and nothing of the public room is given back.
    bool stayEndedByForce() const { return m_leftByForce || (besideRoom && besideRoom->m_leftByForce); }
    // Runs work after ms, unless the generation changed in between or the controller is gone.
    void runInRoomAfter(int ms, std::function<void()> work);
    // Keeps the screen on from the room's start until it is left.
    ScreenSaverInhibitor& screenSaver();
    // The room-sound player, created on first use; kept for the rest of the run.
    RoomSoundPlayer& player();
    bool hasPlayer() const { return bool(m_player); }

    // --- public messages, presence, microphone (chat_bloc_messages/presence/mic.cpp) ---
    // Called from the join and notice code (chat_bloc.cpp, chat_bloc_join.cpp, chat_bloc_notices.cpp):
    void mainChatCallBackHandler(const QJsonValue& payload);
    QFuture<void> newPrivateMsgHandler(const PrivateMsgModel& msg, const ReadUserPrivateMessageModel& read);
    void deleteImg(const QJsonObject& notice);
    void clearText();
    void _bindMessageStreams();
    void statusUser(const QJsonObject& notice);
    void newUser(const QJsonObject& notice);
    void disUser(const QJsonObject& notice);
    void _enqueueProfileEntryEffect(const QJsonValue& payload, const QString& roomId, bool isInitialEntry = false);
    // Puts the own welcome notice at the top of the public rows when the room keeps one and it is
    // not there; run with every update of the own user.
    void _ensureSelfWelcomeNotice();
    void playSound(const QString& name);
    void sortJoinedMembers();
    // The member order of the joined users: jokers first, then the speaker queue and the
    // microphone queue in their order, then by "order".
    bool memberComesFirst(const RemoteUser& a, const RemoteUser& b) const;
    // Puts a new member at its place when the list is in order (where a stable sort of the
    // appended list would put it), else at the end for the next sort.
    void insertJoinedMember(RemoteUser user);
    void reportMicPresence(bool active);
    // Handlers 13 to 15 of the event table, registered by the constructor in table order.
    void onUpdateSpeakerQueue(const UpdateSpeakerQueue& event);
    void onUpdateMutedSpeakersList(const UpdateMutedSpeakersList& event);
    void onUpdateSpeakerTime(const UpdateSpeakerTime& event);
    // Console-trace bookkeeping of the own public messages (created empty by the constructor).
    QHash<QString, QDateTime> _publicMessageTraceStartedAt;
    std::optional<QString> _lastTracedClientId;

    // Public and private messages (chat_bloc_messages.cpp).
    // Sends the composer's text to the public chat (page 0) or the open private chat.
    void sendMsgBtn(int page);
    // The display pieces of a message text, in order; each a map whose "kind" is "text",
    // "richText", "emoji" or "asset" (see chat_bloc_messages.cpp for the keys).
    static QVariantList putEmojiInText(const QString& text, const QString& styleFlags, const QList<int>& color,
                                       const QString& alignment, bool compact, const EmojiCubit* emojiCubit);
    static bool thereNewMsg(const QList<PrivateChatModel>& chats);
    // A private message's style with its sixth field telling whether it is the user's own.
    static QString formatStyle(const QString& style, bool own);
    static QString _resolvePublicMessageKey(const MsgModel& msg);
    static QString _buildTempMessageKey(const std::optional<QString>& clientId);
    static QVariantMap _messagePayloadSummary(const QJsonObject& payload);
    static RemoteUser _determineMessageSender(const PrivateChatModel& chat, const LastMsgModel& msg);
    HomeModel _buildPublicMessageView(const MsgModel& msg) const;
    HomeModel _buildHomeMessage(const QString& chatKey, bool own, const MsgModel& msg, const RemoteUser& user) const;
    // Replaces the row found by client id or key in place, else appends it; tells what changed in
    // the visible list.
    RowListChange _replaceOrAppendRoomMessage(MsgModel msg);
    // Whether the partner of the open private chat is a member of the meeting; true with none open.
    bool _isPrivateChatPartnerFromMeeting() const;
    // The socket send of a message, after the next frame (afterNextFrame).
    void _dispatchOutgoingMessageAfterFrame(bool isMainChat, const MsgModel& payload);
    // The message sound; a mention puts the own name in round brackets in the text.
    void _playPublicMessageSound(MsgModel& msg);
    void _startPublicMessageTrace(const QString& clientId, int page, int textLength);
    bool _shouldTracePublicMessage(const std::optional<QString>& clientId) const;
    std::optional<qint64> _publicMessageElapsedMs(const std::optional<QString>& clientId) const;
    void _tracePublicMessage(const QString& stage, const std::optional<QString>& clientId,
                             const QList<QPair<QString, QString>>& fields = {},
                             const std::optional<QString>& key = std::nullopt) const;
    // Runs the socket send after the next frame; the room window may hook its frame signal here.
    std::function<void(std::function<void()>)> afterNextFrame;
    // The trace map keeps at most this many messages, oldest dropped first.
    static constexpr int kMaxTracedMessages = 256;

    // Presence and sounds (chat_bloc_presence.cpp).
    struct SoundConfig {
        QString path;
        std::optional<QString> settingKey;
        std::function<bool()> condition;
    };
    void userInAndOut(const QJsonObject& notice);
    bool _hasActiveMeetingRoom() const;
    static QString _getSettingValue(const QString& key);
    static bool _shouldPlaySound(const SoundConfig& config);
    std::optional<SoundConfig> _getSoundConfig(const QString& name) const;

    // Speaker queue and microphone (chat_bloc_mic.cpp).
    // "request-mic": joins the queue, or gives up a place in it or on the speaker list.
    void requestMic();
    void checkFromMusic();
    void checkFromYoutube();
    void removeForVolume();
    // The public-microphone hand-over around a meeting; complete when it has finished.
    QFuture<void> leavePublicMicBeforeEnteringMeeting();
    QFuture<void> clearPublicMicAfterLeavingMeeting();
    QFuture<void> _clearPublicMicForMeetingTransition(const QString& phase);
    void _ensureLocalMicForSpeakerTimer(const QString& ownId);
    // The media client after a start that followed a reconnect, and after the chat came back.
    void followSpeakersAfterStart();
    // Joins the media room again when the client lost it; true when it did.
    bool rejoinMediaIfLost();
    // The media client is in its media room, whatever the chat connection does.
    bool mediaRoomHolds() const;
    // Gives the own turn back because the own voice cannot reach the room, and says so.
    void giveTurnBackUnheard(const QString& ownId,
                             RoomClientRepository::MicStartFailure failure = RoomClientRepository::MicStartFailure::None);
    static QStringList _speakerTimeUserIds(const QJsonValue& userId);
    // The pause after the microphone is closed in the hand-over.
    int micHandOverPauseMs = 120;
    // --- end of public messages, presence, microphone ---

protected:
    // For a controller of another variant: the variant is in place before the start-up runs.
    ChatBloc(const RoomVariant& variant, std::shared_ptr<VolumeBloc> volumeBloc,
             std::shared_ptr<SendImgUseCase> sendImgUseCase,
             std::shared_ptr<ChangeRoomMeetingPassword> changeRoomMeetingPassword,
             std::shared_ptr<AdminCommandsUseCase> adminCommandsUseCase,
             std::shared_ptr<SetRoomDetailsUseCase> setRoomDetailsUseCase,
             std::shared_ptr<CurrentPageCubit> currentPageCubit, std::shared_ptr<RealChatRepo> realChatRepo,
             std::shared_ptr<YoutubeLinkCubit> youtubeLinkCubit, std::shared_ptr<SpeakerCubit> speakerCubit,
             std::shared_ptr<PrivateChatBloc> privateChatBloc, RoomServices services, Timings timings, QObject* parent);

    void onMicPresence(bool active) override { reportMicPresence(active); }
    void onRoomClientChanged(RoomClientRepository* previous) override;

private:
    void init();
    void registerHandlers();
    // Applies fetchSetting's rows and sends the private-status report.
    void applyGeneralSettings(const QList<SettingModel>& rows);
    // Queues a connection state and counts it until handled.
    void queueConnectionState(ConnectionStateUpdate e);
    int m_connectionUpdatesQueued = 0;

    // Event handlers (chat_bloc.cpp).
    void onInitChatStart(const InitChatStart& e);
    void onSendImg(const SendImg& e);
    void onListRoomMsgUpdate(const ListRoomMsgUpdate& e);
    void onReplayMsgUpdate(const ReplayMsgUpdate& e);
    void onAdminCommandsEvent(const AdminCommandsEvent& e);
    void onTextEnableSwitcher(const TextEnableSwitcher& e);
    void onUpdateMicQueue(const UpdateMicQueue& e);
    void onUpdateMutedList(const UpdateMutedList& e);
    void onGotNewMessage(const GotNewMessage& e);
    void onChatUserInOut(const ChatUserInOut& e);
    void onGotNewChat(const GotNewChat& e);
    void onUpdateSpeakerTimeEnded(const UpdateSpeakerTimeEnded& e);
    void onSwitchShowUserProfile(const SwitchShowUserProfile& e);
    void onSwitchShowGlobalMoments(const SwitchShowGlobalMoments& e);
    void onShowCountryFlagSwitcher(const ShowCountryFlagSwitcher& e);
    void onChangeMeetingPassword(const ChangeMeetingPassword& e);
    void onMainUserUpdate(const MainUserUpdate& e);
    void onRoomModelUpdate(const RoomModelUpdate& e);
    void onConnectionStateUpdate(const ConnectionStateUpdate& e);
    void onJoinedUsersListUpdate(const JoinedUsersListUpdate& e);
    void onUserIsTyping(const UserIsTyping& e);
    void onSetRoomDetails(const SetRoomDetails& e);
    void sendOwnUserTyping(bool typing);

    // Join (chat_bloc_join.cpp).
    ChatSocketCallbacks statusCallbacks();
    void ownIdCleanUp();
    void applyConnectionReaction(const RoomVariant::ConnectionReaction& reaction);
    void onStarted(const QJsonValue& payload, const std::function<void(const QJsonValue&)>& action);
    void applySharedVideo(const QJsonValue& payload);
    void clearMeetingCameraLists();
    void registerRoomListeners(const RoomModel& room);
    // Every room event this controller can handle, by name; the room's id and main-chat id included.
    QHash<QString, ChatEventHandler> roomEventHandlers(const RoomModel& room);
    void onAudioFile(const QJsonValue& payload);
    void onCameraViewRequest(const QJsonValue& payload);
    void onCameraViewResponse(const QJsonValue& payload);
    void onVoteStarted(const QJsonValue& payload);
    void showServerAlert(const QJsonValue& payload);

    // Notices (chat_bloc_notices.cpp).
    void addNotice(const QString& text, const QString& name, const QString& type,
                   const std::optional<QString>& imageUrl = std::nullopt);
    void publishRoomRows(const QList<HomeModel>& rows);
    void forcedExit(const QString& type, const QString& alertText);
    void stopNotice(const QString& from, const RemoteUser& user);

    std::shared_ptr<PrivateChatBloc> m_privateChatBloc;
    std::shared_ptr<AdminCommandsUseCase> m_adminCommandsUseCase;
    std::shared_ptr<SetRoomDetailsUseCase> m_setRoomDetailsUseCase;
    std::shared_ptr<SendImgUseCase> m_sendImgUseCase;
    std::shared_ptr<CurrentPageCubit> m_currentPageCubit;
    std::shared_ptr<RealChatRepo> m_realChatRepo;
    std::shared_ptr<YoutubeLinkCubit> m_youtubeLinkCubit;
    std::shared_ptr<VolumeBloc> m_volumeBloc;
    std::shared_ptr<SpeakerCubit> m_speakerCubit;
    std::shared_ptr<ChangeRoomMeetingPassword> m_changeRoomMeetingPassword;
    std::unique_ptr<MicStartupWatchdog> m_micStartupWatchdog;
    std::unique_ptr<ServiceManager> m_serviceManager;
    std::optional<EnterModel> m_publicEnterModel;
    std::unique_ptr<RoomSoundPlayer> m_player;
    RoomServices m_services;
    RoomVariant m_variant = RoomVariant::publicRoom();
    Timings m_timings;
    quint64 m_roomGeneration = 0;
    // The chat connection dropped since the media room was last looked at.
    bool m_mediaRejoinDue = false;
    bool m_leftByForce = false;
    quint64 m_startedActionGeneration = 0; // the entry whose "started" ran the caller's action
    std::unique_ptr<ScreenSaverInhibitor> m_screenSaver;
    std::unique_ptr<QTimer> m_typingStartTimer;

    // Where a message or row is, by client id, key and row id, so that a message does not scan
    // the whole room. Every change other than an append calls invalidateRowIndexes().
    static QString msgClientIdOf(const MsgModel& m) { return m.clientId.value_or(QString()); }
    static QString msgKeyOf(const MsgModel& m) { return m.key.value_or(QString()); }
    static QString rowIdOf(const HomeModel& r) { return r.id.value_or(QString()); }
    void invalidateRowIndexes();
    FirstPositionIndex<MsgModel> m_msgByClientId{&ChatBloc::msgClientIdOf};
    FirstPositionIndex<MsgModel> m_msgByKey{&ChatBloc::msgKeyOf};
    FirstPositionIndex<HomeModel> m_visibleRowById{&ChatBloc::rowIdOf};
    FirstPositionIndex<HomeModel> m_hiddenRowById{&ChatBloc::rowIdOf};
};
