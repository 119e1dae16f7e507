#include "features/chat/presentation/widgets/camera/camera_broadcast_manager.h"
#include "features/chat/presentation/widgets/users/users_pane_controller.h"

#include "features/profile/profile_gift.h"

#include "core/constants/constants.h"
#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "core/localization/localization.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/domain/use_cases/get_user_info_use_case.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/game_number_dialog_controller.h"
#include "features/chat/presentation/controllers/private_chat_bloc.h"
#include "features/chat/presentation/controllers/ban_duration_menu.h"
#include "features/chat/presentation/controllers/report_dialog.h"
#include "features/chat/presentation/controllers/room_actions.h"
#include "features/chat/presentation/controllers/speaker_cubit.h"
#include "features/chat/presentation/controllers/stop_dialog_controller.h"
#include "features/chat/presentation/controllers/vote_dialogs.h"
#include "features/chat/presentation/controllers/volume_bloc.h"
#include "features/chat/presentation/controllers/warning_dialog_controller.h"
#include "features/chat/presentation/widgets/users/user_info_dialog.h"

#include <QtCore/QTimer>

namespace {

// States after which what the rows show may have changed; message traffic, dialogs and loading
// states leave the rows as they are.
bool touchesRows(const ChatState& state)
{
    return std::visit(
        [](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            return std::is_same_v<S, InitChatStarted> || std::is_same_v<S, JoinedUsersListUpdateSuccess>
                   || std::is_same_v<S, IgnoreUsersListUpdateSuccess> || std::is_same_v<S, UpdateMicQueueSuccess>
                   || std::is_same_v<S, UpdateMutedListSuccess> || std::is_same_v<S, UpdateSpeakerQueueSuccess>
                   || std::is_same_v<S, UpdateMutedSpeakersListSuccess> || std::is_same_v<S, UserIsTypingSuccess>
                   || std::is_same_v<S, mainUserUpdateSuccess> || std::is_same_v<S, RoomModelUpdateSuccess>
                   || std::is_same_v<S, ShowCountryFlagSwitcherSuccess> || std::is_same_v<S, MicStateChanged>
                   || std::is_same_v<S, AdminCommandSuccess> || std::is_same_v<S, CommandStopState>
                   || std::is_same_v<S, ConnectionStateUpdateSuccess>;
        },
        state);
}

QStringList idsOf(const QList<RemoteUser>& users)
{
    QStringList ids;
    for (const RemoteUser& u : users)
        ids << u.id;
    return ids;
}

std::shared_ptr<GameColorHolder> gameColorHolder()
{
    if (appServiceLocator().isRegistered<GameColorHolder>())
        return appServiceLocator().get<GameColorHolder>();
    static const auto holder = std::make_shared<GameColorHolder>();
    return holder;
}

} // namespace

UsersPaneController::UsersPaneController(QObject* parent) : UsersPaneController(RoomContext::current(), parent) {}

UsersPaneController::UsersPaneController(ChatBloc* bloc, QObject* parent) : QObject(parent)
{
    if (auto* loc = Localization::current())
        connect(loc, &Localization::localeChanged, this, [this] {
            announceColors();
            scheduleRefresh();
        });
    // Either camera state may be the bound controller's; a change of the other costs one refresh.
    for (const bool meeting : {false, true})
        connect(&CameraRoomState::of(meeting), &CameraRoomState::changed, this, [this] {
            emit camerasChanged();
            scheduleRefresh();
        });
    bind(bloc);
}

UsersPaneController::~UsersPaneController() = default;

void UsersPaneController::bind(ChatBloc* bloc)
{
    m_bloc = bloc;
    if (bloc) {
        m_connections << connect(bloc, &BlocBase::stateChanged, this, [this] {
            if (m_bloc && touchesRows(m_bloc->state())) {
                announceColors();
                scheduleRefresh();
            }
        });
        if (auto* speaker = bloc->speakerCubit())
            m_connections << connect(speaker, &BlocBase::stateChanged, this, &UsersPaneController::scheduleRefresh);
        if (auto* volume = bloc->volumeBloc())
            m_connections << connect(volume, &BlocBase::stateChanged, this, &UsersPaneController::scheduleRefresh);
        if (const auto& media = bloc->roomClientRepository)
            m_connections << connect(media.get(), &RoomClientRepository::micProducerChanged, this,
                                     &UsersPaneController::scheduleRefresh);
    }
    refresh();
}

QColor UsersPaneController::background1() const { return m_bloc ? m_bloc->background1Color : QColor(Qt::transparent); }
QColor UsersPaneController::background2() const { return m_bloc ? m_bloc->background2Color : QColor(Qt::white); }
QColor UsersPaneController::fontColor() const { return m_bloc ? m_bloc->fontColor : QColor(Qt::black); }

QStringList UsersPaneController::broadcastingCameras() const
{
    return CameraRoomState::of(variant().isMeeting()).broadcastingCameras();
}
QStringList UsersPaneController::pausedCameras() const { return CameraRoomState::of(variant().isMeeting()).pausedCameras(); }

bool UsersPaneController::arabic()
{
    const auto* loc = Localization::current();
    return loc && loc->locale() == QLatin1String("ar");
}

QString UsersPaneController::translated(const QString& key)
{
    const auto* loc = Localization::current();
    return loc ? loc->translate(key) : key;
}

std::optional<RemoteUser> UsersPaneController::viewer() const
{
    const auto user = variant().ownUser(MainUserSession::instance());
    return user ? std::optional<RemoteUser>(*user) : std::nullopt;
}

const RoomVariant& UsersPaneController::variant() const { return m_bloc ? m_bloc->variant() : RoomVariant::publicRoom(); }

QList<RemoteUser>& UsersPaneController::members() const { return variant().joinedUsers(RoomSession::instance()); }

QString UsersPaneController::requestRoomId() const
{
    return variant().requestRoomId(RoomSession::instance());
}

std::optional<RemoteUser> UsersPaneController::findUser(const QString& userId) const
{
    for (const RemoteUser& u : members()) {
        if (u.id == userId)
            return u;
    }
    return std::nullopt;
}

UserRowContext UsersPaneController::context() const
{
    const RoomSession& session = RoomSession::instance();
    UserRowContext ctx;
    ctx.viewer = viewer();
    // The meeting's master-file rule is the meeting room's.
    ctx.room = variant().roomRecord(session);
    ctx.speakingFrame = variant().features.rowSpeakingFrame;
    ctx.ignoredIds = idsOf(variant().ignoredUsers(RoomSession::instance()));
    ctx.showFlags = session.generalSettingValue(QStringLiteral("SFP")) == QStringLiteral("true");
    ctx.broadcastingCameras = broadcastingCameras();
    ctx.pausedCameras = pausedCameras();
    if (m_bloc) {
        ctx.speakerQueue = m_bloc->speakerQueue;
        ctx.micQueue = m_bloc->micQueue;
        ctx.mutedSpeakers = m_bloc->mutedSpeakers;
        ctx.mutedList = m_bloc->mutedList;
        ctx.statusItems = m_bloc->statusItems;
        if (auto* speaker = m_bloc->speakerCubit())
            ctx.soundOff = speaker->isMuted();
        if (auto* volume = m_bloc->volumeBloc())
            for (auto it = volume->levels().cbegin(); it != volume->levels().cend(); ++it)
                ctx.levels.insert(it.key(), it.value());
        ctx.ownMicProducing = m_bloc->roomClientRepository && m_bloc->roomClientRepository->hasActiveMicProducer();
        ctx.ownMicPaused = ctx.ownMicProducing && m_bloc->roomClientRepository->isMicPaused();
    }
    return ctx;
}

void UsersPaneController::announceColors()
{
    // Most states leave the colours as they are; announcing them anyway re-evaluates every row.
    const QList<QVariant> shown{background1(), background2(), fontColor(), rightToLeft()};
    if (shown == m_shownColors)
        return;
    m_shownColors = shown;
    emit colorsChanged();
}

void UsersPaneController::scheduleRefresh()
{
    // A burst of controller states (a crowd entering, speaking levels) rebuilds the rows once.
    m_refresh.schedule();
}

void UsersPaneController::refresh() { m_refresh.runNow(); }

void UsersPaneController::rebuild()
{
    QList<UserRowView> rows;
    if (m_bloc) {
        const UserRowContext ctx = context();
        // A card reads the signed-in user and the room record for its menu; without them it is
        // left out rather than drawn half.
        const bool cardsDrawable = ctx.viewer && variant().roomRecord(RoomSession::instance());
        for (const RemoteUser& user : members()) {
            UserRowView row = users_pane::buildUserRow(user, ctx);
            if (row.card && !cardsDrawable)
                continue;
            rows << row;
        }
    }
    m_model.apply(rows);
}

QList<MenuEntry> UsersPaneController::rowMenuEntries(const QString& userId) const
{
    const auto user = findUser(userId);
    const auto me = viewer();
    if (!m_bloc || !user || !me)
        return {};
    const UserRowContext ctx = context();
    users_pane::RowMenuInput in;
    in.viewer = *me;
    in.user = *user;
    in.card = user->member.has_value() && !users_pane::shouldRenderMasterAsPlain(*user, ctx.room);
    in.ignored = ctx.ignoredIds.contains(user->id);
    in.arabic = arabic();
    in.speakerQueue = ctx.speakerQueue;
    in.ownMicProducing = ctx.ownMicProducing;
    in.ownMicPaused = ctx.ownMicPaused;
    in.broadcastingCameras = ctx.broadcastingCameras;
    in.pausedCameras = ctx.pausedCameras;
    in.features = variant().features;
    return users_pane::rowMenu(in, &UsersPaneController::translated);
}

QVariantList UsersPaneController::rowMenu(const QString& userId) const
{
    return users_pane::toVariantList(rowMenuEntries(userId));
}

void UsersPaneController::openPrivateChat(const RemoteUser& user)
{
    const auto me = viewer();
    auto* chats = m_bloc ? m_bloc->privateChatBloc() : nullptr;
    if (!me || !chats)
        return;
    chats->add(CreateUserPrivateChat{CreatePrivateChatModel{me->token, requestRoomId(), user.id}});
}

void UsersPaneController::chooseRowEntry(const QString& userId, const QString& value)
{
    if (value.isEmpty() || !m_bloc)
        return;
    const QList<MenuEntry> entries = rowMenuEntries(userId);
    const auto chosen = std::find_if(entries.cbegin(), entries.cend(), [&](const MenuEntry& e) { return e.value == value; });
    if (chosen == entries.cend() || !chosen->enabled)
        return;
    const RemoteUser user = *findUser(userId);
    const RemoteUser me = *viewer();
    const auto& room = variant().roomRecord(RoomSession::instance());
    const bool ar = arabic();
    const RoomVariant::Features& features = variant().features;
    ChatBloc& bloc = *m_bloc;

    if (value == QLatin1String("5")) {
        openPrivateChat(user);
    } else if (value == QLatin1String("2")) {
        bloc.msgController.append(user.username);
        bloc.drawerController.open = false;
        emit composerTextChanged(bloc.msgController.text);
        bloc.add(EmojiVisibilitySwitcher{false});
        bloc.add(KeyboardVisibilitySwitcher{true});
    } else if (value == QLatin1String("3")) {
        QPointer<ChatBloc> target(&bloc);
        ignoreUser(
            bloc.roomClientRepository.get(), user, bloc.serviceManager(),
            [target](const QList<RemoteUser>& list) {
                if (target)
                    target->add(IgnoreUsersListUpdate{list});
            },
            bloc.variant());
    } else if (value == QLatin1String("4")) {
        if (user.member)
            consolePrint(QStringLiteral("object4"));
        openSupervisorMenu(userId);
    } else if (value == QLatin1String("99")) {
        emit voteCreateRequested();
        showVoteCreateDialog(bloc.background1Color, bloc.background2Color, bloc.fontColor,
                             [target = QPointer<ChatBloc>(&bloc)](const QString& question) {
                                 if (target)
                                     target->serviceManager().voteCreate(QJsonObject{{QStringLiteral("question"), question}},
                                                                         target->variant().socketIsMeeting);
                             });
    } else if (value == QLatin1String("77")) {
        // Where the game-number dialog has no room controller to serve, the entry is only shown.
        if (!features.gameNumberDialog)
            return;
        RoomDialogHost host;
        host.gameColor = gameColorHolder();
        host.fontColor = [target = QPointer<ChatBloc>(&bloc)] { return target ? target->fontColor : QColor(Qt::black); };
        host.roomModelUpdate = [target = QPointer<ChatBloc>(&bloc)] {
            if (target && target->roomRecord())
                target->add(RoomModelUpdate{*target->roomRecord()});
        };
        host.setUserGame = [target = QPointer<ChatBloc>(&bloc)](const QJsonObject& payload, bool isMeeting) {
            if (target)
                target->serviceManager().setUserGame(payload, isMeeting);
        };
        setGameNumber(host, user.gameNumber.value_or(QString()), user.id);
    } else if (value == QLatin1String("78")) {
        if (features.cameraItemFeedback && pausedCameras().contains(user.id)) {
            Constants::showCustomToast(ar ? QStringLiteral("الكاميرا موقوفه الان") : QStringLiteral("Camera is currently paused"),
                                       false);
        } else {
            // The manager opens the pending viewer and sends the request for the room it is bound to.
            const auto cameras = DesktopCameraBroadcastManager::instance();
            cameras->ensureRegistered(variant().isMeeting(), bloc.roomClientRepository, bloc.serviceManager());
            cameras->requestToViewCamera(user.id, user.username);
            if (user.member && features.cameraItemFeedback)
                Constants::showCustomToast(ar ? QStringLiteral("تم ارسال الطلب") : QStringLiteral("Request Sent"), false);
        }
    } else if (value == QLatin1String("6")) {
        // The report names the reported user, never the reporter.
        // Without a member file there is no member to name: the member id stays empty.
        const std::optional<QString> memberId = user.member ? user.member->id : QString();
        const QString roomId = requestRoomId();
        const QString roomName = room ? room->name : QString();
        if (m_reportOpener)
            m_reportOpener(roomId, roomName, me.token, memberId, user.username, user.id);
        else
            reportDialog(roomId, roomName, me.token, memberId, user.username, user.id);
    } else if (value == QLatin1String("10")) {
        bloc.add(SwitchShowUserProfile{user});
    } else if (value == QLatin1String("gift")) {
        QPointer<ChatBloc> target(&bloc);
        showProfileGiftDialog(user, me, requestRoomId(), me.token, background1(), fontColor(), background2(),
                              [target](const RemoteUser& sender, const RemoteUser& receiver) {
                                  // The new counts hold in memory until the server next sends these users.
                                  const RoomVariant& v = target ? target->variant() : RoomVariant::publicRoom();
                                  std::shared_ptr<RemoteUser>& own = v.ownUserSlot(MainUserSession::instance());
                                  if (own && own->id == sender.id)
                                      *own = sender;
                                  QList<RemoteUser>& joined = v.joinedUsers(RoomSession::instance());
                                  for (RemoteUser& u : joined) {
                                      if (u.id == receiver.id)
                                          u = receiver;
                                      else if (u.id == sender.id)
                                          u = sender;
                                  }
                                  if (target)
                                      target->add(JoinedUsersListUpdate{joined});
                              });
    } else if (value == QLatin1String("11")) {
        bloc.add(SwitchShowGlobalMoments{true});
    } else if (value == QLatin1String("19") || value == QLatin1String("20")) {
        bloc.serviceManager().muteSpeaker(bloc.variant().socketIsMeeting);
    }
}

void UsersPaneController::doubleTap(const QString& userId)
{
    const auto user = findUser(userId);
    const auto me = viewer();
    if (!user || !me || user->id == me->id)
        return;
    openPrivateChat(*user);
}

users_pane::SupervisorInput UsersPaneController::supervisorInput() const
{
    users_pane::SupervisorInput in;
    if (m_actor)
        in.actor = *m_actor;
    if (m_target)
        in.target = *m_target;
    if (m_bloc) {
        in.speakerQueue = m_bloc->speakerQueue;
        in.micQueue = m_bloc->micQueue;
    }
    in.inMeeting = m_bloc ? m_bloc->variant().isMeeting() : RoomSession::instance().isMeeting();
    in.arabic = arabic();
    in.room = variant().roomRecord(RoomSession::instance());
    in.features = variant().features;
    return in;
}

void UsersPaneController::showAdminMenu(const QString& which, const QList<MenuEntry>& entries)
{
    m_adminMenu = which;
    m_adminEntries = entries;
    emit adminMenuChanged();
}

void UsersPaneController::openSupervisorMenu(const QString& userId)
{
    m_target = findUser(userId);
    m_actor = viewer();
    if (!m_target || !m_actor || !m_bloc) {
        dismissAdminMenu();
        return;
    }
    showAdminMenu(QStringLiteral("main"), users_pane::supervisorMenu(supervisorInput(), &UsersPaneController::translated));
}

void UsersPaneController::dismissAdminMenu()
{
    m_target.reset();
    m_actor.reset();
    showAdminMenu({}, {});
}

void UsersPaneController::chooseAdminEntry(const QString& value)
{
    const QString menu = m_adminMenu;
    const bool offered = std::any_of(m_adminEntries.cbegin(), m_adminEntries.cend(),
                                     [&](const MenuEntry& e) { return !e.separator() && e.value == value && e.enabled; });
    if (!offered || !m_bloc || !m_target || !m_actor) {
        if (!value.isEmpty() || menu.isEmpty())
            dismissAdminMenu();
        return; // a separator keeps the menu as it is
    }
    if (menu == QLatin1String("main"))
        runMainEntry(value);
    else if (menu == QLatin1String("mic"))
        runMicEntry(value);
    else if (menu == QLatin1String("ban"))
        runBanEntry(value);
}

void UsersPaneController::sendCommand(const QString& type, const QString& userId, const QString& msg,
                                      std::optional<qint64> hours, bool joker)
{
    AdminCommands cmd;
    cmd.roomId = requestRoomId();
    cmd.token = m_actor ? m_actor->token : QString();
    cmd.type = type;
    cmd.userId = userId;
    cmd.msg = msg;
    cmd.durationHours = hours;
    cmd.isJoker = joker;
    cmd.privateChat = false;
    cmd.mic = false;
    cmd.camera = false;
    m_bloc->add(AdminCommandsEvent{cmd});
}

void UsersPaneController::delayedToast(const QString& text)
{
    const bool green = variant().features.greenMenuToasts;
    QTimer::singleShot(400, [text, green] { Constants::showCustomToast(text, green); });
}

void UsersPaneController::runMainEntry(const QString& value)
{
    const RemoteUser target = *m_target;
    const RemoteUser actor = *m_actor;
    const bool ar = arabic();
    ChatBloc& bloc = *m_bloc;
    if (value == QLatin1String("100")) {
        showAdminMenu(QStringLiteral("mic"), users_pane::micSubmenu(supervisorInput()));
        return;
    }
    if (value == QLatin1String("3")) {
        showAdminMenu(QStringLiteral("ban"), users_pane::banSubmenu(ar));
        return;
    }
    dismissAdminMenu();
    m_target = target;
    m_actor = actor;
    if (value == QLatin1String("1")) {
        UserInfoFetcher fetch = m_userInfoFetcher;
        if (!fetch && appServiceLocator().isRegistered<GetUserInfoUseCase>()) {
            auto useCase = appServiceLocator().get<GetUserInfoUseCase>();
            fetch = [useCase](const QString& key, const QString& token, const QString& rid) {
                return (*useCase)(GetUserInfoModel{key, rid, token});
            };
        }
        if (fetch)
            (new UserInfoDialogController(fetch(target.id, actor.token, requestRoomId())))->show();
    } else if (value == QLatin1String("2")) {
        sendCommand(QStringLiteral("kick"), target.id);
    } else if (value == QLatin1String("4")) {
        QPointer<ChatBloc> to(&bloc);
        // The stop names the room or meeting this menu acts in, with the acting user's token there.
        stopDialog(target, [to, roomId = requestRoomId(), token = actor.token](AdminCommands cmd) {
            cmd.roomId = roomId;
            cmd.token = token;
            if (to)
                to->add(AdminCommandsEvent{cmd});
        }, bloc.variant(), {bloc.background1Color, bloc.fontColor});
    } else if (value == QLatin1String("5")) {
        QPointer<UsersPaneController> self(this);
        warningDialog(
            [self, id = target.id, token = actor.token](WarningDialogController& dialog) {
                const QString text = dialog.text();
                if (text.isEmpty() || !self || !self->m_bloc)
                    return;
                dialog.close();
                AdminCommands cmd;
                cmd.roomId = self->requestRoomId();
                cmd.token = token;
                cmd.type = QStringLiteral("alert");
                cmd.userId = id;
                cmd.msg = text;
                cmd.privateChat = false;
                cmd.mic = false;
                cmd.camera = false;
                self->m_bloc->add(AdminCommandsEvent{cmd});
            },
            bloc.fontColor, bloc.background1Color);
    } else if (value == QLatin1String("10")) {
        sendCommand(QStringLiteral("clear-all"), QString());
    } else if (value == QLatin1String("12")) {
        if (!bloc.variant().isMeeting()) {
            bloc.serviceManager().inviteToMeeting({{QStringLiteral("user_id"), target.id}}, false);
            bloc.msgFocusNode.unfocus();
            delayedToast(ar ? QStringLiteral("تم ارسال الدعوة بنجاح") : QStringLiteral("meeting room invitation sent"));
        }
    } else if (value == QLatin1String("88")) {
        if (actor.isJoker && actor.id == target.id) {
            bloc.serviceManager().removeJoker({{QStringLiteral("userID"), target.id}}, bloc.variant().socketIsMeeting);
            Constants::showCustomToast(ar ? QStringLiteral("تم ازالة الجوكر بنجاح") : QStringLiteral("joker removed successfully"),
                                       bloc.variant().features.greenMenuToasts);
        } else if (target.isJoker) {
            sendCommand(QStringLiteral("set-joker"), target.id, {}, std::nullopt, false);
        } else if (std::any_of(members().cbegin(), members().cend(),
                               [](const RemoteUser& u) { return u.isJoker; })) {
            Constants::showCustomToast(QStringLiteral("الجوكر موجود بالفعل"), false);
        } else {
            sendCommand(QStringLiteral("set-joker"), target.id, {}, std::nullopt, true);
        }
    }
    m_target.reset();
    m_actor.reset();
}

void UsersPaneController::runMicEntry(const QString& value)
{
    const QJsonObject payload{{QStringLiteral("userId"), m_target->id}};
    ServiceManager& sm = m_bloc->serviceManager();
    const bool ar = arabic();
    // Microphone commands go on the socket of the room or meeting whose queues the menu showed.
    const bool onMeeting = variant().socketIsMeeting;
    if (value == QLatin1String("6")) {
        // Giving the microphone has only a room-socket event; the meeting offers the entry inert.
        if (variant().features.giveMicToChosenAction)
            sm.enableMicForUser(payload);
    } else if (value == QLatin1String("14"))
        sm.shareMic(payload, onMeeting);
    else if (value == QLatin1String("7"))
        sm.disableMic(payload, onMeeting);
    else if (value == QLatin1String("13")) {
        sm.renewMic(payload, onMeeting);
        delayedToast(ar ? QStringLiteral("تم تجديد الوقت") : QStringLiteral("time renewed successfully"));
    } else if (value == QLatin1String("15"))
        sm.openMic(payload, onMeeting);
    else if (value == QLatin1String("21"))
        sm.removeFromMicQueue(payload, onMeeting);
    else if (value == QLatin1String("8"))
        sm.disableMicForAll(onMeeting);
    else if (value == QLatin1String("9"))
        sm.disableMicButUser(payload, onMeeting);
    dismissAdminMenu();
}

void UsersPaneController::runBanEntry(const QString& value)
{
    if (const std::optional<BanDuration> chosen = banDurationFor(value))
        sendCommand(QStringLiteral("ban"), m_target->id, {}, chosen->hours);
    dismissAdminMenu();
}
