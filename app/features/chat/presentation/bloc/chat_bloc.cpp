// ChatBloc: construction, start-up, the event handlers and the own status.

#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/message_store_bound.h"

#include "core/constants/constants.h"
#include "core/functions/console.h"
#include "core/functions/json_read.h"
#include "core/functions/local_clock.h"
#include "core/general_info/general_info.h"
#include "core/localization/localization.h"
#include "core/theme/room_theme_catalog.h"
#include "features/chat/data/remote/command_failure_text.h"
#include "features/chat/data/session/keyboard_emoji_session.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/private_chat_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/domain/use_cases/admin_commands_use_case.h"
#include "features/chat/domain/use_cases/change_room_meeting_password.h"
#include "features/chat/domain/use_cases/send_img_use_case.h"
#include "features/chat/domain/use_cases/set_room_details_use_case.h"
#include "features/chat/presentation/bloc/chat_bloc_support.h"
#include "features/chat/presentation/bloc/recording_room_services.h"
#include "features/chat/presentation/controllers/current_page_cubit.h"
#include "features/chat/presentation/controllers/message_row_views.h"
#include "features/chat/presentation/controllers/private_chat_bloc.h"
#include "features/chat/presentation/controllers/speaker_cubit.h"
#include "features/chat/presentation/controllers/volume_bloc.h"
#include "screen_saver_inhibitor.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QPromise>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

// The opaque colour of the first three "|"-separated decimals, each taken modulo 256; black when
// the text does not hold three numbers.
QColor welcomeColor(const QString& text)
{
    // A split keeps empty parts, so "1||3" has three parts and fails later at the empty one, while
    // "1|2" is already too short here. Parts after the third are ignored.
    const QStringList parts = text.split(QLatin1Char('|'));
    if (parts.size() < 3)
        return QColor(Qt::black);
    int rgb[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // Blanks around a number are tolerated. Text that is no number, or one too large for 64
        // bits, clears ok and turns the whole colour black, not just this channel.
        const qint64 n = parts.at(i).trimmed().toLongLong(&ok);
        if (!ok)
            return QColor(Qt::black);
        // The remainder of a negative number is negative in C++, hence the second step: -1 gives
        // -1, then 255, and stays 255. 300 gives 44, then 300, then 44 again. Each channel
        // therefore ends within 0 to 255, the range QColor accepts.
        rgb[i] = static_cast<int>(((n % 256) + 256) % 256);
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

// Stand-ins for the neighbouring subsystems that are not given.
RoomServices completed(RoomServices services)
{
    // Only the empty slots are filled, so a caller may hand over some of the services and leave
    // out the rest. The code below can then use the services without asking whether each one was
    // given.
    RecordingRoomServices fallback;
    if (!services.cameras)
        services.cameras = fallback.cameras;
    if (!services.music)
        services.music = fallback.music;
    if (!services.votes)
        services.votes = fallback.votes;
    if (!services.ui)
        services.ui = fallback.ui;
    if (!services.generalSettings)
        services.generalSettings = fallback.generalSettings;
    if (!services.makePlayer)
        services.makePlayer = fallback.services().makePlayer;
    return services;
}

} // namespace

using chat_bloc::arabic;

// The constructor for the ordinary room: it forwards everything to the one below and adds only the
// public variant, so the set-up work exists once.
ChatBloc::ChatBloc(std::shared_ptr<VolumeBloc> volumeBloc, std::shared_ptr<SendImgUseCase> sendImgUseCase,
                   std::shared_ptr<ChangeRoomMeetingPassword> changeRoomMeetingPassword,
                   std::shared_ptr<AdminCommandsUseCase> adminCommandsUseCase,
                   std::shared_ptr<SetRoomDetailsUseCase> setRoomDetailsUseCase,
                   std::shared_ptr<CurrentPageCubit> currentPageCubit, std::shared_ptr<RealChatRepo> realChatRepo,
                   std::shared_ptr<YoutubeLinkCubit> youtubeLinkCubit, std::shared_ptr<SpeakerCubit> speakerCubit,
                   std::shared_ptr<PrivateChatBloc> privateChatBloc, RoomServices services, Timings timings,
                   QObject* parent)
    : ChatBloc(RoomVariant::publicRoom(), std::move(volumeBloc), std::move(sendImgUseCase),
               std::move(changeRoomMeetingPassword), std::move(adminCommandsUseCase), std::move(setRoomDetailsUseCase),
               std::move(currentPageCubit), std::move(realChatRepo), std::move(youtubeLinkCubit),
               std::move(speakerCubit), std::move(privateChatBloc), std::move(services), timings, parent)
{
}

// Builds the controller for either kind of room; the variant decides later which session records
// and features apply. The order in the body matters: the service manager has to exist before
// init(), because the settings answer requested there is sent on through it, and the handlers are
// registered before start-up work begins.
ChatBloc::ChatBloc(const RoomVariant& variant, std::shared_ptr<VolumeBloc> volumeBloc,
                   std::shared_ptr<SendImgUseCase> sendImgUseCase,
                   std::shared_ptr<ChangeRoomMeetingPassword> changeRoomMeetingPassword,
                   std::shared_ptr<AdminCommandsUseCase> adminCommandsUseCase,
                   std::shared_ptr<SetRoomDetailsUseCase> setRoomDetailsUseCase,
                   std::shared_ptr<CurrentPageCubit> currentPageCubit, std::shared_ptr<RealChatRepo> realChatRepo,
                   std::shared_ptr<YoutubeLinkCubit> youtubeLinkCubit, std::shared_ptr<SpeakerCubit> speakerCubit,
                   std::shared_ptr<PrivateChatBloc> privateChatBloc, RoomServices services, Timings timings,
                   QObject* parent)
    : Bloc(ChatInitial{}, parent),
      m_privateChatBloc(std::move(privateChatBloc)),
      m_adminCommandsUseCase(std::move(adminCommandsUseCase)),
      m_setRoomDetailsUseCase(std::move(setRoomDetailsUseCase)),
      m_sendImgUseCase(std::move(sendImgUseCase)),
      m_currentPageCubit(std::move(currentPageCubit)),
      m_realChatRepo(std::move(realChatRepo)),
      m_youtubeLinkCubit(std::move(youtubeLinkCubit)),
      m_volumeBloc(std::move(volumeBloc)),
      m_speakerCubit(std::move(speakerCubit)),
      m_changeRoomMeetingPassword(std::move(changeRoomMeetingPassword)),
      m_micStartupWatchdog(std::make_unique<MicStartupWatchdog>()),
      m_services(completed(std::move(services))),
      m_variant(variant),
      m_timings(timings)
{
    // The member is tested, not the parameter, since the parameter was moved from and is empty by
    // now. A missing socket owner is the one dependency that stops construction; the service
    // manager below is built around it.
    if (!m_realChatRepo)
        throw std::invalid_argument("ChatBloc needs the chat socket owner");
    if (!m_youtubeLinkCubit) {
        auto log = std::make_shared<RoomCallLog>();
        log->limit = 100; // a controller made without a shared-video holder only records its calls
        m_youtubeLinkCubit = std::make_shared<RecordingYoutubeLinkCubit>(log);
    }
    m_micStartupWatchdog->setIntervalMs(m_timings.micWatchdogMs);
    m_serviceManager = std::make_unique<ServiceManager>(m_realChatRepo);
    _bindMessageStreams();
    registerHandlers();
    init();
}

ChatBloc::~ChatBloc()
{
    // The media client may outlive the controller in tests; it must not call back into it.
    if (roomClientRepository)
        roomClientRepository->setMicPresenceCallback({});
}

// These accessors let the same handlers serve the public room and the meeting: the variant picks
// which record of the session singletons is meant. They are const yet return mutable references in
// several cases, so an assignment through them changes the shared session and not a copy.
std::shared_ptr<RemoteUser>& ChatBloc::ownUserSlot() const { return m_variant.ownUserSlot(MainUserSession::instance()); }

const std::optional<RoomModel>& ChatBloc::roomRecord() const { return m_variant.roomRecord(RoomSession::instance()); }

QList<RemoteUser>& ChatBloc::joinedMembers() const { return m_variant.joinedUsers(RoomSession::instance()); }

QList<RemoteUser>& ChatBloc::ignoredMembers() const { return m_variant.ignoredUsers(RoomSession::instance()); }

bool& ChatBloc::privateTextFieldEnabled() const { return m_variant.privateTextFieldEnabled(RoomSession::instance()); }

QString ChatBloc::requestRoomId() const
{
    return m_variant.requestRoomId(RoomSession::instance());
}

// Ties each event type to its handler. Short ones are written in place and the longer ones call an
// on... method. Where a Loading and a Success state surround a change, the field already has its
// new value when Success goes out, so a listener may read it then.
void ChatBloc::registerHandlers()
{
    on<InitChatStart>([this](const InitChatStart& e) { onInitChatStart(e); });
    on<InitChatWait>([this](const InitChatWait& e) { emitState(InitChatWaitState{e.room}); });
    on<InitChatError>([this](const InitChatError& e) { emitState(InitChatErrorState{e.error}); });
    on<InitChatReject>([this](const InitChatReject& e) { emitState(InitChatRejectState{e.message}); });
    on<SendImg>([this](const SendImg& e) { onSendImg(e); });
    on<ListRoomMsgUpdate>([this](const ListRoomMsgUpdate& e) { onListRoomMsgUpdate(e); });
    on<ReplayMsgUpdate>([this](const ReplayMsgUpdate& e) { onReplayMsgUpdate(e); });
    on<AdminCommandsEvent>([this](const AdminCommandsEvent& e) { onAdminCommandsEvent(e); });
    on<TextEnableSwitcher>([this](const TextEnableSwitcher& e) { onTextEnableSwitcher(e); });
    on<CommandStop>([this](const CommandStop&) { emitState(CommandStopState{}); });
    on<UpdateMicQueue>([this](const UpdateMicQueue& e) { onUpdateMicQueue(e); });
    on<UpdateMutedList>([this](const UpdateMutedList& e) { onUpdateMutedList(e); });
    on<UpdateSpeakerQueue>([this](const UpdateSpeakerQueue& e) { onUpdateSpeakerQueue(e); });
    on<UpdateMutedSpeakersList>([this](const UpdateMutedSpeakersList& e) { onUpdateMutedSpeakersList(e); });
    on<UpdateSpeakerTime>([this](const UpdateSpeakerTime& e) { onUpdateSpeakerTime(e); });
    on<GotNewMessage>([this](const GotNewMessage& e) { onGotNewMessage(e); });
    on<ChatUserInOut>([this](const ChatUserInOut& e) { onChatUserInOut(e); });
    on<GotNewChat>([this](const GotNewChat& e) { onGotNewChat(e); });
    on<UpdateSpeakerTimeEnded>([this](const UpdateSpeakerTimeEnded& e) { onUpdateSpeakerTimeEnded(e); });
    on<SwitchShowUserProfile>([this](const SwitchShowUserProfile& e) { onSwitchShowUserProfile(e); });
    on<SwitchShowGlobalMoments>([this](const SwitchShowGlobalMoments& e) { onSwitchShowGlobalMoments(e); });
    // This panel switch and the three after it flip their own flag and close the moments view, but
    // leave the other panels as they are. Opening the moments view, in contrast, closes all of
    // these panels.
    on<SwitchShowEditUserProfile>([this](const SwitchShowEditUserProfile&) {
        emitState(ShowUserProfileLoading{});
        showEditUserProfile = !showEditUserProfile;
        showGlobalMoments = false;
        emitState(ShowUserProfileSuccess{});
    });
    on<SwitchShowSetting>([this](const SwitchShowSetting&) {
        emitState(ShowUserProfileLoading{});
        showSetting = !showSetting;
        showGlobalMoments = false;
        emitState(ShowUserProfileSuccess{});
    });
    on<SwitchShowRoomSetting>([this](const SwitchShowRoomSetting&) {
        emitState(ShowUserProfileLoading{});
        showRoomSetting = !showRoomSetting;
        showGlobalMoments = false;
        emitState(ShowUserProfileSuccess{});
    });
    // The event's user is not stored in the controller; it reaches the listener only inside the
    // Success state.
    on<SwitchShowAddAccountRoom>([this](const SwitchShowAddAccountRoom& e) {
        emitState(ShowUserProfileLoading{});
        showAddAccount = !showAddAccount;
        showGlobalMoments = false;
        emitState(ShowUserProfileSuccess{e.user});
    });
    on<ShowCountryFlagSwitcher>([this](const ShowCountryFlagSwitcher& e) { onShowCountryFlagSwitcher(e); });
    // Two flags hold the same microphone state, so both have to be written together or their
    // readers would disagree.
    on<ChangMicState>([this](const ChangMicState& e) {
        micOpen = e.open;
        isMicOpenFlag = e.open;
        emitState(MicStateChanged{});
    });
    // The visibility lives in the KeyboardEmojiSession singleton rather than in this object;
    // loadingFunction() reads it from there to decide whether anything needs hiding.
    on<KeyboardVisibilitySwitcher>([this](const KeyboardVisibilitySwitcher& e) {
        emitState(KeyboardVisibilitySwitcherLoading{});
        KeyboardEmojiSession::instance().keyboardVisible = e.visible;
        emitState(KeyboardVisibilitySwitcherSuccess{e.visible});
    });
    on<EmojiVisibilitySwitcher>([this](const EmojiVisibilitySwitcher& e) {
        emitState(EmojiVisibilitySwitcherLoading{});
        KeyboardEmojiSession::instance().emojiPanelVisible = e.visible;
        emitState(EmojiVisibilitySwitcherSuccess{e.visible});
    });
    on<ChangeMeetingPassword>([this](const ChangeMeetingPassword& e) { onChangeMeetingPassword(e); });
    on<NewToast>([this](const NewToast& e) { emitState(NewToastEvent{e.text}); });
    on<MainUserUpdate>([this](const MainUserUpdate& e) { onMainUserUpdate(e); });
    on<RoomModelUpdate>([this](const RoomModelUpdate& e) { onRoomModelUpdate(e); });
    // Counterpart of queueConnectionState(), which counts up. The count goes down before the
    // update is handled, so an update that repeats the present state and is dropped early still
    // leaves the queue count. The test keeps the counter from falling below zero for an update
    // that was added without being counted.
    on<ConnectionStateUpdate>([this](const ConnectionStateUpdate& e) {
        if (m_connectionUpdatesQueued > 0)
            --m_connectionUpdatesQueued;
        onConnectionStateUpdate(e);
    });
    on<JoinedUsersListUpdate>([this](const JoinedUsersListUpdate& e) { onJoinedUsersListUpdate(e); });
    on<WaitingUsersListUpdate>([this](const WaitingUsersListUpdate& e) {
        emitState(WaitingUsersListUpdateLoading{});
        waitingUsers = e.users;
        emitState(WaitingUsersListUpdateSuccess{});
    });
    // Replaces the whole list in the session record the variant points to, not a list of this
    // object.
    on<IgnoreUsersListUpdate>([this](const IgnoreUsersListUpdate& e) {
        emitState(IgnoreUsersListUpdateLoading{});
        ignoredMembers() = e.users;
        emitState(IgnoreUsersListUpdateSuccess{});
    });
    on<UserIsTyping>([this](const UserIsTyping& e) { onUserIsTyping(e); });
    on<SetRoomDetails>([this](const SetRoomDetails& e) { onSetRoomDetails(e); });
}

// --- start-up ---

void ChatBloc::init()
{
    consoleDebug(QStringLiteral("chat init called"));
    // value(0) gives a default entry when the list is empty, so this line needs no check.
    // changeStatus() later turns the entry's title into the status number.
    myUserState = statusItems.value(0);
    // The screen is kept awake from the room's start to its leave (screenSaver()), not from here.
    fetchSetting();
}

// Loads the saved settings and then the sounds. The returned future finishes once the settings
// were handled, well or badly; it does not wait for the sounds, because the future of loadSounds()
// is dropped. Whoever needs the sounds must not take this future as the sign that they are there.
QFuture<void> ChatBloc::fetchSetting()
{
    // A QPromise can only be moved, but both the success and the failure handler must be able to
    // finish it, hence the shared pointer.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    // With this object as the context, the handlers run on its thread and may touch its fields.
    // The failure handler at the end also catches an exception thrown while the rows are applied,
    // so one bad row set cannot leave the future open.
    m_services.generalSettings->getGeneralInfo()
        .then(this,
              [this, promise](const QList<SettingModel>& rows) {
                  applyGeneralSettings(rows);
                  // The sounds do not depend on the settings: whatever the rows held, they load.
                  loadSounds();
                  promise->finish();
              })
        .onFailed(this, [this, promise](const std::exception& error) {
            consolePrint(QStringLiteral("error while fetch setting : ") + QString::fromUtf8(error.what()));
            loadSounds();
            promise->finish();
        });
    return done;
}

// Stores the saved rows in the session first, then derives the private chat setting from the RSM
// row and announces it. The storing comes before the checks, so the rows are kept even when there
// is no RSM row or no own user to announce.
void ChatBloc::applyGeneralSettings(const QList<SettingModel>& rows)
{
    const auto fail = [](const QString& why) { consolePrint(QStringLiteral("error while fetch setting : ") + why); };
    RoomSession& room = RoomSession::instance();
    for (const auto& row : rows) {
        // A key this program does not know (written by another version) costs only its own row.
        if (!room.setGeneralSettingValue(row.key, row.value))
            fail(QStringLiteral("no general setting ") + row.key);
    }
    // No rows at all is accepted silently; only a list that has rows but lacks RSM is reported
    // below.
    if (rows.isEmpty())
        return;
    const auto rsm = std::find_if(rows.cbegin(), rows.cend(), [](const SettingModel& s) { return s.key == QLatin1String("RSM"); });
    if (rsm == rows.cend()) {
        fail(QStringLiteral("no RSM setting among the saved settings"));
        return;
    }
    // The answer may arrive before the own user is known. Then the session keeps the values, but
    // nothing is sent to the server from here.
    const auto own = ownUser();
    if (!own) {
        fail(QStringLiteral("no own user yet"));
        return;
    }
    // The saved value is inverted: "true" closes private chat and gives status 0, while "false",
    // an empty text or anything else opens it and gives status 1. The comparison is exact, so
    // "True" also counts as open.
    const bool privateOpen = rsm->value != QLatin1String("true");
    // The record must be changed before it is turned into JSON below, since the second message
    // carries the whole user and would otherwise announce the old status.
    own->privateStatus = privateOpen ? 1 : 0;
    const bool isMeeting = onMeetingSocket();
    m_serviceManager->privateStatus(QJsonObject{{QStringLiteral("ps"), privateOpen}}, isMeeting);
    m_serviceManager->changeStatus(QJsonObject{{QStringLiteral("user"), own->toJson()},
                                               {QStringLiteral("type"), QStringLiteral("info-change")}},
                                   isMeeting);
}

namespace {

// Couples a sound file with the RoomAttrs field that receives its path. The field is a pointer to
// member, which loadSounds() applies to this object, so one loop can fill differently named
// fields.
struct SoundSlot {
    const char* file;
    QString RoomAttrs::*field;
};

// The rows are loaded from top to bottom. A new sound needs only a new row here, because the loop
// takes its end from the size of this table.
const SoundSlot kSounds[] = {
    {"add.wav", &RoomAttrs::addSoundsUri},         {"leave.wav", &RoomAttrs::leaveSoundsUri},
    {"mention.mp3", &RoomAttrs::mentionSoundUri},  {"bump.wav", &RoomAttrs::bumpSound},
    {"msg.wav", &RoomAttrs::msgSoundsUri},         {"privateMsg.mp3", &RoomAttrs::privateMsgSoundsUri},
    {"knockDoor.mp3", &RoomAttrs::knockDoorSoundsUri}, {"talk.wav", &RoomAttrs::talkSound},
};

} // namespace

// Walks through kSounds with a function that starts one load and calls itself with the next index
// from the handler. The returned future finishes when the index has passed the last row, whether
// or not every file could be loaded.
QFuture<void> ChatBloc::loadSounds()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    // One sound after the other; a sound that cannot be loaded stays unset and the next one follows.
    auto step = std::make_shared<std::function<void(int)>>();
    // The stored function captures itself only weakly. A strong capture would make it own itself,
    // and it would never be freed.
    std::weak_ptr<std::function<void(int)>> weakStep = step;
    *step = [this, promise, weakStep](int i) {
        // With eight rows the index runs from 0 to 7, and the call with 8 ends the chain by
        // finishing the promise.
        if (i >= int(std::size(kSounds))) {
            promise->finish();
            return;
        }
        // The lock succeeds because whoever calls the function holds it: first the local variable
        // of loadSounds(), later the handler of the previous sound. The strong copy then travels
        // in the new handlers and keeps the function alive after loadSounds() has returned.
        auto self = weakStep.lock();
        const QString file = QString::fromLatin1(kSounds[i].file);
        m_services.ui->loadSound(file)
            .then(this,
                  [this, self, i, file](const Result<QString>& path) {
                      // A failed load arrives either as a failure result, handled here, or as an
                      // exception, handled below. Both paths have to go on to the next index,
                      // otherwise the remaining sounds would stay unset and the future would never
                      // finish.
                      if (path.isFailure())
                          consolePrint(QStringLiteral("error loading sounds: ") + file + QStringLiteral(": ") + path.error());
                      else
                          this->*(kSounds[i].field) = path.value();
                      (*self)(i + 1);
                  })
            .onFailed(this, [self, i, file](const std::exception& error) {
                consolePrint(QStringLiteral("error loading sounds: ") + file + QStringLiteral(": ") + QString::fromUtf8(error.what()));
                (*self)(i + 1);
            });
    };
    (*step)(0);
    return done;
}

// Fills the message list with its opening rows: the welcome picture if there is one, the title
// unless this is a meeting, and the own entry notice if the variant wants it here. The window size
// is needed only for the picture.
void ChatBloc::initChatMsgList(const QSizeF& windowSize)
{
    // The rows are appended, so a second run would show them twice. Later calls therefore return
    // without publishing anything.
    if (isInit)
        return;
    const auto own = ownUser();
    // This is the session's current room, not roomRecord(), which the variant selects. It may be
    // missing; the rows below then fall back to empty texts.
    const std::optional<RoomModel>& room = RoomSession::instance().roomModel;
    const QString ownName = own ? own->username : QString();
    if (room && !room->welcome.img.isEmpty()) {
        const QString& direction = room->welcome.direction;
        // The picture takes the full width and a third of the height: a window of 1200 by 900
        // gives 1200 by 300. A direction other than "center" or "left", including an empty one,
        // aligns it to the right.
        QVariantMap view{{row_view::kKind, QStringLiteral("initImg")},
                         {QStringLiteral("imageUrl"), room->welcome.img},
                         {QStringLiteral("height"), windowSize.height() / 3.0},
                         {QStringLiteral("width"), windowSize.width()},
                         {QStringLiteral("fit"), QStringLiteral("cover")},
                         {QStringLiteral("alignment"), direction == QLatin1String("center") ? QStringLiteral("center")
                                                       : direction == QLatin1String("left") ? QStringLiteral("left")
                                                                                              : QStringLiteral("right")}};
        listRoomMsg.append(HomeModel{std::nullopt, QStringLiteral("initImg"), std::nullopt, view});
    }
    if (!RoomSession::instance().isMeeting()) {
        // Without a room the title row is still added, with empty text and direction, a black
        // colour from welcomeColor() and an empty room map.
        QVariantMap view{{row_view::kKind, QStringLiteral("MainChatTitle")},
                         {QStringLiteral("text"), room ? room->welcome.text : QString()},
                         {QStringLiteral("direction"), room ? room->welcome.direction : QString()},
                         {QStringLiteral("color"), welcomeColor(room ? room->welcome.color : QString())},
                         {QStringLiteral("room"), room ? room->toJson().toVariantMap() : QVariantMap()}};
        listRoomMsg.append(HomeModel{std::nullopt, QStringLiteral("initText"), std::nullopt, view});
    }
    // A room that keeps its own keyed welcome notice gets it with the user's update instead.
    if (!m_variant.keepsSelfWelcomeNotice())
        listRoomMsg.append(HomeModel{std::nullopt, QStringLiteral("initEnter"), std::nullopt,
                                     getInAndGetOutView(QString(), ownName, QStringLiteral("myUser"))});
    // The window that asked for them shows them now, not at the room's next message.
    roomMsgsController->add(listRoomMsg);
    // The time is read once, so both entries carry the same clock text. They go to
    // publicChatMessages, apart from the rows published above.
    const QString now = MsgModel::clockText(local_clock::now());
    for (int i = 0; i < 2; ++i) {
        publicChatMessages.append(MsgModel(QString(), QStringLiteral(" msg"), QStringLiteral("style"), now,
                                           QStringLiteral("type"), MsgModel::Extra{.token = QString()}));
    }
    isInit = true;
}

// Puts away the emoji panel and the keyboard if either is showing. When both are hidden it returns
// at once, so no needless events and state changes are caused. The session flags are not touched
// here; they change when the two events are handled.
void ChatBloc::loadingFunction()
{
    KeyboardEmojiSession& session = KeyboardEmojiSession::instance();
    if (!session.emojiPanelVisible && !session.keyboardVisible)
        return;
    msgFocusNode.unfocus();
    add(EmojiVisibilitySwitcher{false});
    add(KeyboardVisibilitySwitcher{false});
}

// Copies the colours of the variant's room into the fields of this object. It reads the stored
// record, so it has to run after a new record was saved, as onRoomModelUpdate() does. With no
// record the catalogue is given a null pointer and decides the colours itself.
void ChatBloc::getColor()
{
    const std::optional<RoomModel>& room = roomRecord();
    const RoomThemeChromeColors chrome = RoomThemeCatalog::resolveChromeFromRoom(room ? &*room : nullptr);
    background1Color = chrome.background1Color;
    background2Color = chrome.background2Color;
    borderColor = chrome.borderColor;
    fontColor = chrome.fontColor;
}

// Collects a snapshot of the room as plain values. Own user and room entries become empty variants
// when they are unknown, so the keys are present either way and a reader can tell "unknown" from
// an empty text.
QVariantMap ChatBloc::_desktopRoomState() const
{
    const RoomSession& session = RoomSession::instance();
    const auto own = ownUser();
    const std::optional<RoomModel>& room = session.roomModel;
    QStringList joinedIds;
    for (const auto& u : joinedMembers())
        joinedIds.append(u.id);
    QVariantMap state{
        {QStringLiteral("isMeeting"), session.isMeeting()},
        {QStringLiteral("meetingUiActive"), session.meetingUiActive},
        {QStringLiteral("connectionState"), connectionState},
        {QStringLiteral("isLeft"), isLeft},
        {QStringLiteral("isInit"), isInit},
        {QStringLiteral("isTextStopped"), isTextStopped},
        {QStringLiteral("textFieldEnabled"), true},
        {QStringLiteral("privateTextFieldEnabled"), privateTextFieldEnabled()},
        {QStringLiteral("userId"), own ? QVariant(own->id) : QVariant()},
        {QStringLiteral("userName"), own ? QVariant(own->username) : QVariant()},
        {QStringLiteral("roomId"), room ? QVariant(room->id) : QVariant()},
        {QStringLiteral("roomName"), room ? QVariant(room->name) : QVariant()},
        {QStringLiteral("mainChat"), room ? QVariant(room->mainChat) : QVariant()},
        {QStringLiteral("joinedUsersCount"), joinedIds.size()},
        {QStringLiteral("joinedUserIds"), joinedIds},
        {QStringLiteral("selfInJoinedUsers"), own ? joinedIds.contains(own->id) : false},
        {QStringLiteral("speakerQueue"), speakerQueue},
        {QStringLiteral("micQueue"), micQueue},
        {QStringLiteral("mutedSpeakers"), mutedSpeakers},
        {QStringLiteral("hasRoomClientRepository"), bool(roomClientRepository)},
    };
    // The same three keys are set in both branches. An empty variant means there is no media
    // client, which is different from a client that reports false.
    if (roomClientRepository) {
        state.insert(QStringLiteral("roomClientClosed"), roomClientRepository->isClosed());
        state.insert(QStringLiteral("hasActiveMicProducer"), roomClientRepository->hasActiveMicProducer());
        state.insert(QStringLiteral("isCameraBroadcasting"), roomClientRepository->isCameraProducing());
    } else {
        state.insert(QStringLiteral("roomClientClosed"), QVariant());
        state.insert(QStringLiteral("hasActiveMicProducer"), QVariant());
        state.insert(QStringLiteral("isCameraBroadcasting"), QVariant());
    }
    return state;
}

// The player is made on the first call and kept for later ones, so a room that plays nothing
// creates none. The factory is there even when the caller gave none, because completed() fills it
// in.
RoomSoundPlayer& ChatBloc::player()
{
    if (!m_player)
        m_player = m_services.makePlayer();
    return *m_player;
}

// --- own status ---

void ChatBloc::changeStatus(const std::optional<RemoteUser>& userModel)
{
    // Writes the chosen status and a picture into the own record, sends the record to the server
    // and then queues a MainUserUpdate with a copy of it. Without an own user nothing is changed
    // or sent.
    const auto own = ownUser();
    if (!own) {
        consolePrint(QStringLiteral("changeStatus: no own user"));
        return;
    }
    // A title that is not in the table falls back to status 0.
    own->status = statusIndexes.value(myUserState.title, 0);
    // Only the picture and its key are taken from the given user; name, id and the rest are
    // ignored. Passing the own user therefore keeps the present picture, while passing nothing
    // takes the general user icon, or empty texts when that is unset.
    if (userModel) {
        own->img = userModel->img;
        own->imgKey = userModel->imgKey;
    } else {
        own->img = GeneralInfo::userIcon.path.value_or(QString());
        own->imgKey = GeneralInfo::userIcon.key.value_or(QString());
        consoleDebug(own->imgKey);
    }
    m_serviceManager->changeStatus(QJsonObject{{QStringLiteral("user"), own->toJson()},
                                               {QStringLiteral("type"), QStringLiteral("info-change")}},
                                   onMeetingSocket());
    // The handler of this event stores the copy and lets the interface know, so listeners hear of
    // the change through the same path as any other update of the own user.
    add(MainUserUpdate{*own});
}

// --- event handlers ---

void ChatBloc::onInitChatStart(const InitChatStart& e)
{
    // Takes over the server's lists as the room begins. Each list replaces the old one, so nothing
    // from an earlier stay is mixed in.
    waitingUsers = e.answer.waitingUsers;
    speakerQueue = e.answer.speakers;
    micQueue = e.answer.micQueue;
    mutedList = e.answer.mutedList;
    // A mute counts only for someone who is speaking, so speakerQueue has to be set before this
    // filter runs. With speakers a and b and muted b and c, only b is kept.
    mutedSpeakers.clear();
    for (const auto& id : e.answer.mutedSpeakers) {
        if (speakerQueue.contains(id))
            mutedSpeakers.append(id);
    }
    // Called once the queues are in place and before listeners learn of the start, so it works on
    // the new lists.
    followSpeakersAfterStart();
    emitState(InitChatStarted{e.answer});
}

void ChatBloc::onSendImg(const SendImg& e)
{
    // After this Loading state the upload ends in one Success or Failure. A missing use case, a
    // failure result and an exception all lead to Failure, so a waiting display is released in
    // each case.
    emitState(SendImgModelLoading{});
    if (!m_sendImgUseCase) {
        emitState(SendImgModelFailure{});
        return;
    }
    (*m_sendImgUseCase)(e.model)
        .then(this, [this](const Result<QString>& r) {
            if (r.isFailure())
                emitState(SendImgModelFailure{});
            else
                emitState(SendImgModelSuccess{});
        })
        .onFailed(this, [this](const std::exception& error) {
            consolePrint(QStringLiteral("send image failed: ") + QString::fromUtf8(error.what()));
            emitState(SendImgModelFailure{});
        });
}

void ChatBloc::onListRoomMsgUpdate(const ListRoomMsgUpdate& e)
{
    // The usual push is the controller's own list after an append: nothing to index again.
    if (!listRoomMsg.isSharedWith(e.rows))
        invalidateRowIndexes();
    // The comparison above has to come before this assignment, since afterwards the two lists
    // share their storage in any case and a foreign list would go unnoticed. Trimming follows
    // before the list is published, so listeners receive the shortened one.
    listRoomMsg = e.rows;
    message_store::trimShownRows(listRoomMsg, m_visibleRowById);
    // Notices and opening rows reach the message list through the same stream as messages.
    roomMsgsController->add(listRoomMsg);
    emitState(ListRoomMsgUpdateSuccess{});
}

void ChatBloc::onReplayMsgUpdate(const ReplayMsgUpdate& e)
{
    replayMsg = e.msg;
    emitState(ReplayMsgUpdateSuccess{});
}

void ChatBloc::onAdminCommandsEvent(const AdminCommandsEvent& e)
{
    // A refused command shows the error text of the result, whereas a missing use case or an
    // exception shows a general text and leaves the details to the console. A confirmation is
    // shown only when the event brought one; Success is emitted with or without it.
    emitState(AdminCommandLoading{});
    // The user hears of a refused or failed command from here, and of success only on success.
    const auto failed = [this](const QString& text) {
        Constants::makeToast(text);
        emitState(AdminCommandFailure{});
    };
    const auto generic = &command_failure_text::generic;
    if (!m_adminCommandsUseCase) {
        failed(generic());
        return;
    }
    (*m_adminCommandsUseCase)(e.command)
        .then(this,
              [this, failed, confirmation = e.confirmation](const Result<bool>& r) {
                  if (r.isFailure()) {
                      failed(r.error());
                      return;
                  }
                  if (!confirmation.isEmpty())
                      Constants::makeToast(confirmation);
                  emitState(AdminCommandSuccess{});
              })
        .onFailed(this, [failed, generic](const std::exception& error) {
            consolePrint(QStringLiteral("admin command failed: ") + QString::fromUtf8(error.what()));
            failed(generic());
        });
}

ScreenSaverInhibitor& ChatBloc::screenSaver()
{
    // Created on first use and then kept, so that each caller switches the same inhibitor.
    if (!m_screenSaver)
        m_screenSaver = std::make_unique<ScreenSaverInhibitor>(QStringLiteral("Morvex"), QStringLiteral("In a voice room"));
    return *m_screenSaver;
}

void ChatBloc::runInRoomAfter(int ms, std::function<void()> work)
{
    // The generation is remembered when the work is planned and compared when the timer fires.
    // Work planned at generation 3 is dropped if the counter stands at 4 by then, so a delayed
    // step cannot act on a later stay. The timer is also bound to this object and does not fire
    // after its destruction.
    const quint64 generation = m_roomGeneration;
    QTimer::singleShot(ms, this, [this, generation, work = std::move(work)] {
        if (isClosed() || generation != m_roomGeneration)
            return;
        work();
    });
}

void ChatBloc::onTextEnableSwitcher(const TextEnableSwitcher&)
{
    // Flips the text display; the event itself carries nothing that is used. The old value of
    // isTextStopped decides the branch, so the flag may be turned only after it.
    emitState(TextEnabledSwitcherLoading{});
    if (isTextStopped) {
        // The rows held back meanwhile go behind the shown ones in their own order. They are
        // cleared right away, or the next pause and resume would add them again, and the row
        // indexes are dropped because the list has grown outside the usual push.
        listRoomMsg.append(hiddenRoomMsg);
        hiddenRoomMsg.clear();
        invalidateRowIndexes();
        Constants::showMyToast(arabic() ? QStringLiteral("تم تشغيل النص") : QStringLiteral("chat text enabled"));
    } else {
        Constants::showMyToast(arabic() ? QStringLiteral("تم ايقاف النص") : QStringLiteral("chat text disabled"));
    }
    isTextStopped = !isTextStopped;
    emitState(TextEnabledSwitcherSuccess{});
}

void ChatBloc::onUpdateMicQueue(const UpdateMicQueue& e)
{
    // The new queue replaces the old one before the own user is announced and the members are
    // sorted again. The own user is passed along so that changeStatus() keeps the picture; without
    // one it gets nothing and stops at its own check.
    micQueue = jsonIdList(e.data.value(QStringLiteral("mic-queue")));
    const auto own = ownUser();
    changeStatus(own ? std::optional<RemoteUser>(*own) : std::nullopt);
    sortJoinedMembers();
    emitState(UpdateMicQueueSuccess{});
}

void ChatBloc::onUpdateMutedList(const UpdateMutedList& e)
{
    mutedList = jsonIdList(e.data.toObject().value(QStringLiteral("muted-list")));
    emitState(UpdateMutedListSuccess{});
}

void ChatBloc::onGotNewMessage(const GotNewMessage& e)
{
    // A row that PrivateChatBloc recognises as a newer form of an existing one takes its place and
    // keeps its position. Otherwise it goes to the end. Listeners get the new row in both cases
    // and are not told which it was.
    QList<HomeModel>& rows = m_variant.privateChats().messages;
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&](const HomeModel& r) { return PrivateChatBloc::replacesRow(r, e.row); });
    if (found != rows.end())
        *found = e.row;
    else
        rows.append(e.row);
    emitState(NewPrivateMessage{e.row});
}

void ChatBloc::onChatUserInOut(const ChatUserInOut& e)
{
    consoleDebug(QStringLiteral("user is out"));
    m_variant.privateChats().messages.append(e.row);
    emitState(UserInOutMessage{e.row});
}

void ChatBloc::onGotNewChat(const GotNewChat& e)
{
    // A copy is changed, because the unread count may have to be worked out here before the chat
    // is passed on.
    PrivateChatModel chat = e.msg.chat;
    QList<PrivateChatModel>& chats = m_variant.privateChats().chats;
    const auto own = ownUser();
    // The message and its user are both optional. If either is missing the sender id is empty,
    // which normally differs from the own id, so such a chat counts as coming from someone else.
    // Without an own user it does as well.
    const QString senderId = e.msg.msg && e.msg.msg->body.user ? e.msg.msg->body.user->id : QString();
    const bool foreign = !own || senderId != own->id;
    const auto listed = std::find_if(chats.cbegin(), chats.cend(),
                                     [&](const PrivateChatModel& c) { return c.key == chat.key; });
    // A count from the server is kept. A count of 0 on a foreign message is replaced by the listed
    // count plus one: a chat listed with 2 becomes 3, and one not yet listed becomes 1.
    if (foreign && chat.newMsgs == 0)
        chat.newMsgs = (listed != chats.cend() ? listed->newMsgs : 0) + 1;
    // For a known chat the listed entry is left as it is and the new count travels in the state.
    // An unknown chat from someone else is announced with a sound, and an unknown one started by
    // the own user causes neither a sound nor a state.
    if (listed != chats.cend()) {
        emitState(ChatAlreadyExists{chat});
    } else if (foreign) {
        playSound(QStringLiteral("privateMsg"));
        // Appending may move the list's storage, so the iterator found above must not be used
        // after this line.
        chats.append(chat);
        emitState(NewPrivateChat{chat});
    }
}

void ChatBloc::onUpdateSpeakerTimeEnded(const UpdateSpeakerTimeEnded& e)
{
    consoleDebug(QStringLiteral("speaker-time-ended event"));
    // The end of the speaking time empties the whole queue, not just one entry, and the mutes go
    // with it because they apply only to speakers. Whether the remaining time also drops to 0
    // depends on the variant.
    speakerQueue.clear();
    mutedSpeakers.clear();
    if (m_variant.speakerEndResetsTimeLeft)
        timeLeft = 0;
    sortJoinedMembers();
    // An empty link is sent in place of the shared video when the turn is over.
    m_serviceManager->shareYoutubeLink(QJsonObject{{QStringLiteral("link"), QString()}},
                                       onMeetingSocket());
    emitState(UpdateSpeakerTimeEndedSuccess{json::toString(e.data.value(QStringLiteral("userId")))});
}

void ChatBloc::onSwitchShowUserProfile(const SwitchShowUserProfile& e)
{
    emitState(ShowUserProfileLoading{});
    // This is a toggle, but the profile user is replaced on each call, also on the one that closes
    // the panel.
    showUserProfile = !showUserProfile;
    showGlobalMoments = false;
    profileUser = e.user;
    emitState(ShowUserProfileSuccess{});
}

void ChatBloc::onSwitchShowGlobalMoments(const SwitchShowGlobalMoments& e)
{
    emitState(ShowUserProfileLoading{});
    // Here the event gives the wanted value, so repeating it changes nothing more. Showing the
    // moments closes the five panels and forgets the profile user; hiding them does not bring any
    // panel back.
    showGlobalMoments = e.show;
    if (e.show) {
        showUserProfile = false;
        showEditUserProfile = false;
        showSetting = false;
        showRoomSetting = false;
        showAddAccount = false;
        profileUser.reset();
    }
    emitState(ShowUserProfileSuccess{});
}

void ChatBloc::onShowCountryFlagSwitcher(const ShowCountryFlagSwitcher& e)
{
    emitState(ShowCountryFlagSwitcherLoading{});
    // The toggle is made on a copy, so the event stays unchanged and the server receives the new
    // value whoever the user is. The own record follows only when the ids match.
    RemoteUser user = e.user;
    user.showCountry = !user.showCountry;
    // The switch is made on the own record; keep the store's copy in step with what is sent.
    auto own = ownUser();
    if (own && own->id == user.id)
        own->showCountry = user.showCountry;
    m_serviceManager->changeStatus(QJsonObject{{QStringLiteral("user"), user.toJson()},
                                               {QStringLiteral("type"), QStringLiteral("info-change")}},
                                   onMeetingSocket());
    emitState(ShowCountryFlagSwitcherSuccess{});
}

void ChatBloc::onChangeMeetingPassword(const ChangeMeetingPassword& e)
{
    // Loading is followed by one Success or Failure, also when the change is refused before any
    // request is made.
    emitState(ChangeMeetingPasswordLoading{});
    // The meeting's password is changed from the public room; the meeting itself offers no change.
    if (!m_variant.features.meetingPasswordChange) {
        consolePrint(QStringLiteral("meeting password change refused: not offered in this room"));
        emitState(ChangeMeetingPasswordFailure{});
        return;
    }
    if (!m_changeRoomMeetingPassword) {
        emitState(ChangeMeetingPasswordFailure{});
        return;
    }
    (*m_changeRoomMeetingPassword)(e.roomId, e.password, e.token)
        .then(this, [this](const Result<bool>& r) {
            // A failure result and an answer of false are kept apart: with false the state is
            // still Success and carries the value, so a listener has to look at it.
            if (r.isFailure())
                emitState(ChangeMeetingPasswordFailure{});
            else
                emitState(ChangeMeetingPasswordSuccess{r.value()});
        })
        .onFailed(this, [this](const std::exception& error) {
            consolePrint(QStringLiteral("meeting password change failed: ") + QString::fromUtf8(error.what()));
            emitState(ChangeMeetingPasswordFailure{});
        });
}

void ChatBloc::onMainUserUpdate(const MainUserUpdate& e)
{
    emitState(mainUserUpdateLoading{});
    // The slot is a reference to the session's pointer. An existing record is overwritten in
    // place, so everyone who holds the same pointer sees the new values; a new object is made only
    // when there was none. The welcome notice comes after that, when the user is known.
    std::shared_ptr<RemoteUser>& own = ownUserSlot();
    if (own)
        *own = e.user;
    else
        own = std::make_shared<RemoteUser>(e.user);
    _ensureSelfWelcomeNotice();
    emitState(mainUserUpdateSuccess{});
}

void ChatBloc::onRoomModelUpdate(const RoomModelUpdate& e)
{
    emitState(RoomModelUpdateLoading{});
    // Stores the new record where the variant keeps it, and only then refreshes the colours,
    // because getColor() reads that stored record.
    RoomSession& session = RoomSession::instance();
    if (m_variant.isMeeting()) {
        // The meeting's record changes; it is the current room too while the meeting window shows it.
        const std::optional<RoomModel>& stored = session.setMeetingRoomModel(e.room);
        // The current room is replaced only if it has the id of this meeting. Otherwise an update
        // of the meeting would overwrite the public room while that one is on display.
        if (stored && session.roomModel && session.roomModel->id == stored->id)
            session.roomModel = stored;
    } else {
        session.publicRoomRecord() = chat_bloc::shownRoom(e.room);
    }
    getColor();
    emitState(RoomModelUpdateSuccess{});
}

void ChatBloc::queueConnectionState(ConnectionStateUpdate e)
{
    // Counted before it is added, so the handler's count down can never come first. In the other
    // order a handler that ran at once would find 0, skip its step and leave the counter at 1.
    ++m_connectionUpdatesQueued;
    add(std::move(e));
}

void ChatBloc::onConnectionStateUpdate(const ConnectionStateUpdate& e)
{
    // A repeated state ends here without a signal, so the clean-up and the rejoin below run once
    // per change.
    if (e.state == connectionState)
        return;
    connectionState = e.state;
    if (e.state == QLatin1String("HOLD") || e.state == QLatin1String("DISCONNECTED") ||
        e.state == QLatin1String("ERROR_CONNECTION")) {
        // The room's media client stays for the rest of the stay, and joins again once the chat is
        // back if its media room was lost meanwhile. While that room holds, the own turn and
        // microphone stay too: the speaker is still heard, and the chat's return tells whether the
        // server kept the turn. Without it, the turn is taken to be gone.
        m_mediaRejoinDue = true;
        const std::shared_ptr<RoomClientRepository>& client = roomClientRepository;
        if (!mediaRoomHolds()) {
            // The microphone is switched off only on an open client that is sending or about to
            // send. A start still under way counts too, or it could finish after the turn was
            // given up.
            if (client && !client->isClosed() && (client->hasActiveMicProducer() || client->hasPendingMicStart()))
                client->disableMic();
            if (const auto own = ownUser()) {
                // Only the own id leaves the lists; other speakers keep their turns. The remaining
                // time belongs to the queue as a whole, so it becomes 0 only when nobody is left:
                // with own and x queued, x stays and the time is kept.
                speakerQueue.removeAll(own->id);
                micQueue.removeAll(own->id);
                mutedSpeakers.removeAll(own->id);
                if (speakerQueue.isEmpty())
                    timeLeft = 0;
            }
        }
    } else if (e.state == QLatin1String("CONNECTED") && std::exchange(m_mediaRejoinDue, false)) {
        // The condition reads the flag and clears it in one step, so only the first return after a
        // loss gets here. The flag is untouched by states other than CONNECTED, so a stop in
        // between does not use it up, and a first connection without a loss asks for nothing.
        rejoinMediaIfLost();
    }
    emitState(ConnectionStateUpdateSuccess{});
}

void ChatBloc::onJoinedUsersListUpdate(const JoinedUsersListUpdate& e)
{
    emitState(JoinedUsersListUpdateLoading{});
    // Users in the event replace the session list. Without them the list as it stands is kept, and
    // the event only prints it, puts it in order if needed and tells the listeners.
    QList<RemoteUser>& joined = joinedMembers();
    if (e.users)
        joined = *e.users;
    // Every join and leave lands here: in a room of thousands, a line naming everyone made each
    // member event cost time in the size of the room. The first names and the count say enough.
    constexpr qsizetype kNamesPrinted = 20;
    QString line = QStringLiteral("preloaded users: ");
    // With 25 members the line holds the first 20 names and then " ... and 5 more (25 in all)".
    // Reading through at() avoids copying a list that is shared with a view, which the plain index
    // operator could cause.
    for (qsizetype i = 0; i < std::min(joined.size(), kNamesPrinted); ++i)
        line += joined.at(i).username;
    if (joined.size() > kNamesPrinted)
        line += QStringLiteral(" ... and %1 more (%2 in all)").arg(joined.size() - kNamesPrinted).arg(joined.size());
    consoleDebug(line);
    // Members are inserted at their place, so the list is mostly in order already; sorting it
    // anyway would copy a list shared with a view.
    if (!std::is_sorted(joined.cbegin(), joined.cend(),
                        [this](const RemoteUser& a, const RemoteUser& b) { return memberComesFirst(a, b); }))
        sortJoinedMembers();
    emitState(JoinedUsersListUpdateSuccess{});
}

void ChatBloc::sendOwnUserTyping(bool typing)
{
    const auto own = ownUser();
    if (!own)
        return;
    // The flag is set on the own record first, because the whole record is what the server
    // receives. The status number follows in a second message, as JSON null when the user has
    // none. Without an own user neither is sent.
    own->isTyping = typing;
    const bool isMeeting = onMeetingSocket();
    m_serviceManager->changeStatus(QJsonObject{{QStringLiteral("user"), own->toJson()},
                                               {QStringLiteral("type"), QStringLiteral("info-change")}},
                                   isMeeting);
    m_serviceManager->oldStatus(
        QJsonObject{{QStringLiteral("status"), own->status ? QJsonValue(*own->status) : QJsonValue()}}, isMeeting);
}

void ChatBloc::onUserIsTyping(const UserIsTyping&)
{
    emitState(UserIsTypingLoading{});
    try {
        // Only the first event of a typing spell starts the delay before the announcement. Further
        // events leave that delay alone; otherwise steady typing would push it back again and
        // again.
        if (!isTyping) {
            isTyping = true;
            if (!m_typingStartTimer) {
                m_typingStartTimer = std::make_unique<QTimer>();
                m_typingStartTimer->setSingleShot(true);
                QObject::connect(m_typingStartTimer.get(), &QTimer::timeout, this, [this] {
                    // The spell may have ended before this delay ran out, and then no start is
                    // announced.
                    if (isTyping)
                        sendOwnUserTyping(true);
                });
            }
            m_typingStartTimer->start(m_timings.typingStartMs);
        }
        // A fresh timer replaces the old one, and destroying the old one cancels its timeout, so
        // each event restarts the wait. With an idle time of 2000 ms, events at 0 and 1500 lead to
        // the end at 3500. The next event after that begins a new spell.
        typingTimer = std::make_unique<QTimer>();
        typingTimer->setSingleShot(true);
        QObject::connect(typingTimer.get(), &QTimer::timeout, this, [this] {
            isTyping = false;
            sendOwnUserTyping(false);
        });
        typingTimer->start(m_timings.typingIdleMs);
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("typing announcement failed: ") + QString::fromUtf8(e.what()));
        emitState(UserIsTypingFailure{});
        return;
    }
    emitState(UserIsTypingSuccess{});
}

void ChatBloc::onSetRoomDetails(const SetRoomDetails& e)
{
    // Loading is answered by one Success or Failure here as well. Failures carry a text: the
    // reason of a refusal made here, the server result's error, or the message of an exception.
    emitState(SetRoomDetailsLoading{});
    // The room's settings belong to the public room; a meeting has none to store.
    if (!m_variant.features.roomDetailsUpdate) {
        emitState(SetRoomDetailsFailure{QStringLiteral("room settings are not offered in this room")});
        return;
    }
    // A controller can be built without this use case, so its absence is reported as a failure
    // state instead of being called through a null pointer.
    if (!m_setRoomDetailsUseCase) {
        emitState(SetRoomDetailsFailure{QStringLiteral("no room-details use case")});
        return;
    }
    (*m_setRoomDetailsUseCase)(e.info, e.roomId, e.token, e.file, e.isDeleted)
        .then(this, [this](const Result<bool>& r) {
            if (r.isFailure())
                emitState(SetRoomDetailsFailure{r.error()});
            else
                emitState(SetRoomDetailsSuccess{});
        })
        .onFailed(this, [this](const std::exception& error) {
            emitState(SetRoomDetailsFailure{QString::fromUtf8(error.what())});
        });
}
