/*
 * Runs one open chat room window, public or meeting. Binding hands the controller to the view's
 * models, hooks up the signals and queues the opening events; for a meeting it first swaps the
 * session's room and user. After that, controller states arrive in slots that act on them and
 * schedule a refresh, which rebuilds derived values and announces what changed. A leave goes
 * through the controller's question, gives a meeting's public room back, pops the route and then
 * tears down by way of the controller, since the view may be gone by then. Dispose covers a
 * meeting closed without that path.
 */
#include "features/chat/presentation/screens/chat/room_view.h"

#include "core/constants/constants.h"
#include "core/functions/console.h"
#include "core/functions/saturating.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "core/services/custom_alert.h"
#include "core/theme/room_theme_catalog.h"
#include "features/chat/data/session/keyboard_emoji_session.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/private_chat_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/current_page_cubit.h"
#include "features/chat/presentation/controllers/private_chat_bloc.h"
#include "features/chat/presentation/controllers/room_req_cubit.h"
#include "features/chat/presentation/controllers/room_title_cubit.h"
#include "features/chat/presentation/controllers/speaker_cubit.h"
#include "features/chat/presentation/controllers/volume_bloc.h"
#include "features/chat/presentation/widgets/composer/room_view_model.h"
#include "features/chat/presentation/widgets/composer/room_view_rules.h"
#include "features/chat/presentation/widgets/messages/message_rows.h"
#include "features/root/root_providers.h"
#include "features/welcome/app_look.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtQuick/QQuickWindow>

#include <exception>
#include <utility>

namespace {

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Runs one step of a teardown; a failure is printed with its prefix and the next step still runs.
template <typename F>
void guarded(const QString& prefix, F&& step)
{
    // The step runs before this returns, so callers may capture locals by reference. The second
    // catch matters too: an exception of another type would otherwise skip the remaining teardown
    // steps.
    try {
        step();
    } catch (const std::exception& e) {
        consolePrint(prefix + errorText(e));
    } catch (...) {
        consolePrint(prefix + QStringLiteral("unknown error"));
    }
}

} // namespace

bool RoomView::isDisconnectedState(const QString& state)
{
    // The comparison is exact and case-sensitive, so an empty or unknown state counts as not
    // disconnected.
    return state == QLatin1String("HOLD") || state == QLatin1String("DISCONNECTED") ||
           state == QLatin1String("RECONNECTING") || state == QLatin1String("ERROR_CONNECTION");
}

bool RoomView::showsStopBanner(const RemoteUser& me)
{
    // A missing remaining time reads as -1 and does not raise the banner by itself; a withdrawn
    // right does. Remaining 0 with all four rights gives false, remaining absent with the camera
    // forbidden gives true.
    return me.serverStopRemaining.value_or(-1) > 0 || !me.serverCanPrivateChat || !me.serverCanPublicChat ||
           !me.serverCanUseCamera || !me.serverCanUseMic;
}

QString RoomView::countdownText(qint64 endMs, qint64 nowMs)
{
    // Whole seconds, cut toward zero: 1999 ms left gives 1, and an end that passed 500 ms ago
    // gives 0.
    return roomview::stopCountdownText((endMs - nowMs) / 1000);
}

RoomView::RoomView(QObject* parent) : QObject(parent)
{
    // The timer is set up here but started by refresh, and only while a stop with an end is on
    // show.
    m_countdownTimer.setInterval(1000);
    connect(&m_countdownTimer, &QTimer::timeout, this, &RoomView::updateCountdown);
    m_menu.leave = [this] { requestLeave(); };
}

// Does nothing more if dispose was already called, because m_disposed is set.
RoomView::~RoomView() { dispose(); }

// Even the delay of 0 goes through the event loop, so a public room's teardown starts after the
// current call has returned.
int RoomView::teardownDelayMs(const RoomVariant& variant) { return variant.isMeeting() ? 450 : 0; }

// May be null, for instance before a user is known, so callers test it before use.
std::shared_ptr<RemoteUser> RoomView::ownUser() const { return variant().ownUser(MainUserSession::instance()); }

QString RoomView::ownId() const
{
    const auto me = ownUser();
    return me ? me->id : QString();
}

QString RoomView::requestRoomId() const { return variant().requestRoomId(RoomSession::instance()); }

void RoomView::enterMeeting()
{
    RoomSession& session = RoomSession::instance();
    MainUserSession& users = MainUserSession::instance();
    // When the session already holds the meeting's record, the current room is no longer the
    // public one, and the record set aside before the meeting is used instead.
    m_publicRoom = session.roomModel && !session.roomModel->isMeeting ? session.roomModel : session.publicRoomBeforeMeeting;
    m_meetingOpen = true;
    session.setIsMeeting(true);
    session.meetingUiActive = true;
    // Parked before the meeting's user is made current below; restorePublicSession takes the
    // parked record back.
    users.parkPublicUser();
    // A temporary copy is passed, so the argument does not alias the stored meeting user while the
    // session updates itself.
    if (users.meetingUser)
        users.update(RemoteUser(*users.meetingUser));
    if (session.meetingRoomModel())
        session.roomModel = session.meetingRoomModel();
    // These events carry the user and room that were just made current, so they have to follow the
    // swap above.
    if (users.user)
        m_bloc->add(MainUserUpdate{*users.user});
    if (session.roomModel)
        m_bloc->add(RoomModelUpdate{*session.roomModel});
    m_bloc->add(WaitingUsersListUpdate{m_bloc->waitingUsers});
    m_bloc->add(JoinedUsersListUpdate{});
}

void RoomView::restorePublicSession(bool giveBack)
{
    // Works once per entered meeting: the flag drops right away, so the dispose that follows a
    // back action finds nothing left to restore.
    if (!m_meetingOpen)
        return;
    m_meetingOpen = false;
    RoomSession& session = RoomSession::instance();
    // The public room's records as its controller kept them while the meeting was shown: its
    // room updates and its user's changes meanwhile are part of them.
    const std::shared_ptr<RemoteUser> publicUser = MainUserSession::instance().takeParkedPublicUser();
    // The session's record comes first; the copy made on entering is a fallback and may be older.
    const std::optional<RoomModel> publicRoom = session.publicRoomBeforeMeeting ? session.publicRoomBeforeMeeting : m_publicRoom;
    // The meeting's marks come down in both cases, before giveBack decides whether the public
    // records return.
    session.meetingUiActive = false;
    session.setIsMeeting(false);
    if (!giveBack)
        return;
    MainUserSession::instance().user = publicUser;
    session.roomModel = publicRoom;
    // Tells dispose to put the public room's name back in the title instead of clearing it.
    m_publicGivenBack = true;
    consolePrint(QStringLiteral("[MEETING] back-action-before-pop"));
}

void RoomView::componentComplete()
{
    // A view that was bound explicitly before completion keeps its controller.
    if (!m_bloc)
        bindTo(RoomContext::current());
}

void RoomView::bindTo(ChatBloc* bloc)
{
    // A view binds once. A second controller is ignored, which also keeps the signals below from
    // being connected twice.
    if (!bloc || m_bloc)
        return;
    // Set before enterMeeting, which adds its events through this member.
    m_bloc = bloc;
    // Has to come before the set-up below: the title and the opening requests read the session's
    // current room, which this call swaps for a meeting.
    if (bloc->variant().isMeeting())
        enterMeeting();
    m_menu.setBloc(bloc);
    m_requests.setBloc(bloc);
    m_requests.setOpenHolder(RootProviders::instance().get<RoomReqCubit>());
    m_title = RootProviders::instance().get<RoomTitleCubit>();

    RoomTabsModel::Hooks hooks;
    hooks.pageChanged = [this](int page) {
        if (m_bloc && m_bloc->currentPageCubit())
            m_bloc->currentPageCubit()->setNewPage(page);
    };
    // The delete request needs a private chat controller and is skipped without one; the local
    // clean-up in privateTabClosed is called either way. Without an own user the token sent is
    // empty.
    hooks.deleteChat = [this](const PrivateChatModel& chat) {
        const auto me = ownUser();
        if (m_bloc && m_bloc->privateChatBloc())
            m_bloc->privateChatBloc()->add(DeleteUserPrivateChat{chat.key, me ? me->token : QString(), requestRoomId()});
        privateTabClosed(chat);
    };
    hooks.playPrivateSound = [this] {
        if (m_bloc)
            m_bloc->playSound(QStringLiteral("privateMsg"));
    };
    // An empty value means that no private chat is on show. The reply target depends on the shown
    // chat, so it is announced again after the change.
    hooks.showChat = [this](const std::optional<PrivateChatModel>& chat) {
        variant().privateChats().chat = chat;
        // The private field follows the partner of the chat now shown.
        if (chat)
            PrivateChatBloc::applyPartnerPresence(*chat, variant());
        announceReply();
    };
    m_tabs.setHooks(hooks);
    // The chats of this window's own store: the meeting keeps its private chats apart.
    m_tabs.chats = [this]() -> QList<PrivateChatModel>& { return variant().privateChats().chats; };
    // Passed as a function rather than a value, so a later change of the own user is picked up.
    m_tabs.ownId = [this] { return ownId(); };
    m_tabs.removeChatBeforeDelete = bloc->variant().isMeeting();
    if (Localization* loc = Localization::current()) {
        m_tabs.setRoomTabLabel(variant().roomTabTitle(loc->locale()));
        // The captured loc is also the sender, so the lambda cannot run after it has been
        // destroyed.
        m_links << connect(loc, &Localization::localeChanged, this,
                           [this, loc] { m_tabs.setRoomTabLabel(variant().roomTabTitle(loc->locale())); });
    }

    // The connections are collected in m_links so that dispose can cut them before it clears the
    // tabs.
    m_links << connect(bloc, &BlocBase::stateChanged, this, &RoomView::onChatState);
    if (CurrentPageCubit* pages = bloc->currentPageCubit())
        m_links << connect(pages, &BlocBase::stateChanged, this, &RoomView::followPage);
    // Changing tabs changes which reply target applies: the room's on tab 0, the shown chat's
    // elsewhere.
    m_links << connect(&m_tabs, &RoomTabsModel::currentIndexChanged, this, &RoomView::announceReply);
    if (PrivateChatBloc* privateChats = bloc->privateChatBloc())
        m_links << connect(privateChats, &BlocBase::stateChanged, this, &RoomView::onPrivateChatState);
    // The levels feed the speaker strip, which refresh rebuilds.
    if (VolumeBloc* volume = bloc->volumeBloc())
        m_links << connect(volume, &BlocBase::stateChanged, this, [this] { m_refresh.schedule(); });

    // Start of the window: private chats, the registration for a forced exit, the media
    // client's speakers, the opening rows, the title, the sound output and the settings.
    const auto me = ownUser();
    // A reference to the session's own record, read after enterMeeting, so a meeting's title comes
    // from the meeting's room.
    const auto& room = RoomSession::instance().roomModel;
    if (bloc->privateChatBloc() && room)
        bloc->privateChatBloc()->add(GetPrivateChat{requestRoomId(), me ? me->token : QString()});
    // Dispose compares this pointer with itself before clearing it, so a window that registered
    // later keeps its place.
    bloc->roomWindow = this;
    installFrameHook();
    if (bloc->roomClientRepository) {
        bloc->roomClientRepository->setOwnUserId(ownId());
        if (bloc->publicEnterModel())
            bloc->roomClientRepository->syncSpeakerQueue(bloc->publicEnterModel()->speakers);
    }
    // The same size that attachWindow gives the window.
    bloc->initChatMsgList(QSizeF(1002, 680));
    if (m_title)
        m_title->emitState(room ? room->name : QString());
    if (bloc->speakerCubit())
        bloc->speakerCubit()->enableSpeaker();
    bloc->fetchSetting();
    // Gives tabs to chats already in the store; those fetched by the request above get theirs in
    // onPrivateChatState.
    m_tabs.createTabsForNewChats();
    m_refresh.runNow();
}

void RoomView::installFrameHook()
{
    if (!m_bloc)
        return;
    // The hook is stored on the controller and can be called after this view has gone, hence
    // guarded pointers instead of a captured this.
    QPointer<RoomView> self(this);
    QPointer<ChatBloc> bloc(m_bloc);
    // A message is sent once the frame that shows its row has been drawn. A window that draws
    // nothing (minimised, not yet shown) sends it after a short while all the same. The wait is
    // the controller's, so a send outlives a window closed meanwhile.
    m_bloc->afterNextFrame = [self, bloc](std::function<void()> work) {
        if (!bloc)
            return;
        // Looked up at each call, so a window attached after the hook was installed is still
        // found. A destroyed view gives null and takes the timer path below.
        QQuickWindow* window = self ? self->m_window.data() : nullptr;
        // An unexposed window swaps no frames, so waiting for one could hold the message back
        // indefinitely.
        if (!window || !window->isExposed()) {
            QTimer::singleShot(0, bloc.data(), std::move(work));
            return;
        }
        struct Once {
            std::function<void()> work;
            QMetaObject::Connection frame;
        };
        // Shared by the frame signal and the fallback timer. Whichever fires first takes the work
        // out, and the other finds it empty.
        auto once = std::make_shared<Once>(Once{std::move(work), {}});
        const auto run = [once] {
            // Cutting the connection stops later frames from calling in, but a call already queued
            // can still arrive; the exchange below makes that one harmless. The work is moved out
            // before it runs, so a nested call cannot start it twice.
            QObject::disconnect(once->frame);
            if (auto pending = std::exchange(once->work, nullptr))
                pending();
        };
        // Drawn on the render thread where there is one: the work comes back to this thread.
        once->frame = QObject::connect(window, &QQuickWindow::frameSwapped, bloc.data(), run, Qt::QueuedConnection);
        // Covers an exposed window that delivers no frame within kFrameWaitMs.
        QTimer::singleShot(kFrameWaitMs, bloc.data(), run);
        // Asks for a frame, since an unchanged scene might not draw another one by itself.
        window->update();
    };
}

void RoomView::attachWindow(QQuickWindow* window)
{
    // Null is accepted and simply leaves the view without a window.
    m_window = window;
    if (!m_window)
        return;
    // Refresh sets the colour again later, because the controller's border colour can change while
    // the room is open.
    m_window->setColor(borderColor());
    // The room takes its own size, whatever size the lobby had.
    m_window->resize(1002, 680);
}

void RoomView::onChatState()
{
    if (!m_bloc)
        return;
    const ChatState& state = m_bloc->state();
    // This copy shares ownership, so the media client lives until the slot ends even if the
    // controller drops it meanwhile.
    const std::shared_ptr<RoomClientRepository> media = m_bloc->roomClientRepository;
    if (const auto* exists = std::get_if<ChatAlreadyExists>(&state)) {
        m_tabs.onNewPrivateMessage(exists->chat);
    } else if (std::holds_alternative<NewPrivateChat>(state)) {
        m_tabs.createTabsForNewChats();
    } else if (std::holds_alternative<mainUserUpdateSuccess>(state)) {
        const auto me = ownUser();
        // The microphone may run only with both rights, the server's and the current one; losing
        // either turns it off.
        if (media && me && (!me->serverCanUseMic || !me->canUseMic))
            media->disableMic();
    } else if (std::holds_alternative<UpdateSpeakerQueueSuccess>(state) ||
               std::holds_alternative<UpdateSpeakerTimeEndedSuccess>(state)) {
        // An empty id is excluded from the queue lookup below, so an unknown user never counts as
        // speaking.
        const QString own = ownId();
        const bool producing = media && media->hasActiveMicProducer();
        const bool speaking = !own.isEmpty() && m_bloc->speakerQueue.contains(own);
        // Two ways to follow the queue. With MarkMicOpen this code just raises the flag and leaves
        // closing to others; otherwise it opens the microphone when the own turn starts and closes
        // it when the turn ends.
        if (variant().speakerQueueReaction == RoomVariant::SpeakerQueueReaction::MarkMicOpen) {
            // A time-ended update does not open the microphone here, and the flag test keeps
            // repeated queue updates from sending the same event again.
            if (speaking && std::holds_alternative<UpdateSpeakerQueueSuccess>(state) && !m_bloc->isMicOpenFlag)
                m_bloc->add(ChangMicState{true});
        } else if (speaking) {
            if (!producing)
                m_bloc->add(ChangMicState{true});
        } else if (producing) {
            // The turn is over while sound is still being produced. The own mute entry goes first
            // so that it does not carry over into a later turn, then the microphone and the video
            // stop, and the closed state is sent last.
            m_bloc->mutedSpeakers.removeAll(own);
            media->disableMic();
            if (YoutubeLinkCubit* youtube = m_bloc->youtubeLinkCubit())
                youtube->closeVideo(false, youtube->isAudioOnly());
            m_bloc->add(ChangMicState{false});
        }
    }
    // Scheduled for other states too, because colours, panels and counters also come from the
    // controller.
    m_refresh.schedule();
}

void RoomView::onPrivateChatState()
{
    if (!m_bloc || !m_bloc->privateChatBloc())
        return;
    const PrivateChatState& state = m_bloc->privateChatBloc()->state();
    // One re-read at a time, however many states come while the flag is set. A leave clears the
    // flag (and drops a re-read not yet run), so a clear flag ends any wait.
    if (!m_bloc->settingsChanged)
        m_settingsReadPending = false;
    if (m_bloc->settingsChanged && !m_settingsReadPending) {
        m_settingsReadPending = true;
        QPointer<ChatBloc> bloc = m_bloc;
        QPointer<RoomView> self(this);
        // The settings re-read belongs to this room: nothing after a leave.
        m_bloc->runInRoomAfter(1000, [bloc, self] {
            // The controller's flag drops once the read is done, even if this view has gone
            // meanwhile; the pending mark belongs to the view and needs it alive.
            bloc->fetchSetting().then(bloc, [bloc, self] {
                bloc->settingsChanged = false;
                if (self)
                    self->m_settingsReadPending = false;
            });
        });
    }
    // A pending settings re-read must not swallow the alert of a failed chat creation.
    if (const auto* failure = std::get_if<CreateUserPrivateChatFailure>(&state)) {
        // One alert per failure; the flag only keeps a second one from covering an open one,
        // and goes when that alert goes, however it is closed.
        if (!m_failureAlertOpen) {
            m_failureAlertOpen = true;
            CustomAlert* alert = customAlert(failure->msg, background1(), fontColor());
            QPointer<RoomView> self(this);
            connect(alert, &QObject::destroyed, this, [self] {
                if (self)
                    self->m_failureAlertOpen = false;
            });
            alert->show();
            // Sent together with a new alert, so a failure that arrives while one is open emits
            // nothing.
            emit privateChatFailed(failure->msg);
        }
    }
    if (std::holds_alternative<PrivateChatSuccess>(state)) {
        // The stored chats arrive after the window opened: each gets its tab now.
        m_tabs.createTabsForNewChats();
    } else if (const auto* created = std::get_if<CreateUserPrivateChatCreated>(&state)) {
        m_tabs.openTab(created->chat);
    } else if (const auto* exists = std::get_if<CreateUserPrivateChatExists>(&state)) {
        // The index is the chat's place in the store; its tab is found by the partner.
        const QList<PrivateChatModel>& chats = variant().privateChats().chats;
        // The store may have changed since the index was taken, so it is checked before the
        // lookup; a stale index opens no tab.
        if (exists->index >= 0 && exists->index < chats.size())
            m_tabs.openTab(chats.at(exists->index));
    }
    m_refresh.schedule();
}

void RoomView::refresh()
{
    m_requests.refresh();
    if (m_bloc && m_bloc->volumeBloc()) {
        RoomSession& session = RoomSession::instance();
        // Rebuilt from scratch on each refresh, so changes to levels, queue, mutes or joined users
        // need no separate handling. The own user is passed as a raw pointer and may be null.
        m_speakers.setSpeakers(SpeakerStripModel::build(m_bloc->volumeBloc()->levels(), m_bloc->speakerQueue,
                                                        m_bloc->mutedSpeakers, variant().joinedUsers(session),
                                                        ownUser().get()));
    }
    if (m_window)
        m_window->setColor(borderColor());
    announceReply();
    // The clock runs only for a stop with an end. Remaining 120 starts it; remaining absent with
    // the microphone forbidden shows the banner but keeps it stopped.
    const bool timed = stopBannerVisible() && !bannedWithoutEnd();
    if (timed && !m_countdownTimer.isActive()) {
        // The first timeout comes a full second after the start, so the text is also computed at
        // once.
        m_countdownTimer.start();
        updateCountdown();
    } else if (!timed) {
        m_countdownTimer.stop();
    }
    announceRoom();
}

void RoomView::announceRoom()
{
    // Refresh calls this often; the comparison with the last announced values keeps unchanged
    // bindings from being evaluated again.
    if (announcedValuesChanged(this, QMetaMethod::fromSignal(&RoomView::roomChanged), m_announcedRoom))
        emit roomChanged();
}

void RoomView::announceReply()
{
    if (announcedValuesChanged(this, QMetaMethod::fromSignal(&RoomView::replyChanged), m_announcedReply))
        emit replyChanged();
}

void RoomView::updateCountdown()
{
    const auto me = ownUser();
    // No user, or no end that can be computed, gives an empty text. The rest is measured against
    // the end on each tick rather than counted down, so late ticks do not add up: with 90 s left,
    // a tick 2.5 s later shows 87 s.
    const std::optional<qint64> end =
        me ? serverMomentAfter(me->serverNow, me->serverStopRemaining.value_or(-1)) : std::nullopt;
    const QString text = end ? countdownText(*end, QDateTime::currentMSecsSinceEpoch()) : QString();
    if (text != m_countdown) {
        m_countdown = text;
        emit countdownChanged();
    }
}

// Until a controller is bound, these four colours fall back to fixed values.
QColor RoomView::background1() const { return m_bloc ? m_bloc->background1Color : QColor(Qt::transparent); }
QColor RoomView::background2() const { return m_bloc ? m_bloc->background2Color : QColor(Qt::red); }
QColor RoomView::borderColor() const { return m_bloc ? m_bloc->borderColor : QColor(Qt::transparent); }
QColor RoomView::fontColor() const { return m_bloc ? m_bloc->fontColor : QColor(Qt::black); }

QColor RoomView::tabHoverColor() const
{
    QColor c = background1();
    // Replaces the blue channel alone: (10, 20, 30) becomes (10, 20, 200). Opacity is kept, so the
    // transparent fallback stays invisible.
    c.setBlue(200);
    return c;
}

QString RoomView::adText() const
{
    const auto& room = RoomSession::instance().roomModel;
    return room ? room->adText : QString();
}

QString RoomView::roomName() const
{
    const auto& room = RoomSession::instance().roomModel;
    return room ? room->name : QString();
}

QString RoomView::serial() const
{
    const auto& room = RoomSession::instance().roomModel;
    return room ? room->serial : QString();
}

int RoomView::userCount() const { return int(variant().joinedUsers(RoomSession::instance()).size()); }

// Needs both an own user and the variant's room record; either one alone is not enough.
bool RoomView::hasRoom() const { return ownUser() != nullptr && variant().roomRecord(RoomSession::instance()).has_value(); }

int RoomView::themeId() const
{
    const auto& room = RoomSession::instance().roomModel;
    return RoomThemeCatalog::presetForRoom(room ? &*room : nullptr).id();
}

bool RoomView::decorated() const { return RoomThemeCatalog::usesDecoratedMessageLayout(themeId()); }
QString RoomView::connectionState() const { return m_bloc ? m_bloc->connectionState : QString(); }
bool RoomView::textStopped() const { return m_bloc && m_bloc->isTextStopped; }
int RoomView::heldCount() const { return m_bloc ? int(m_bloc->hiddenRoomMsg.size()) : 0; }
bool RoomView::emojiVisible() const { return KeyboardEmojiSession::instance().emojiPanelVisible; }
bool RoomView::keyboardVisible() const { return KeyboardEmojiSession::instance().keyboardVisible; }

bool RoomView::stopBannerVisible() const
{
    const auto me = ownUser();
    return me && showsStopBanner(*me);
}

bool RoomView::bannedWithoutEnd() const
{
    const auto me = ownUser();
    // Minus one stands for no end and is also what a missing value reads as, so this is true for a
    // user who is not stopped at all. It has meaning only together with stopBannerVisible, as
    // refresh uses it.
    return me && me->serverStopRemaining.value_or(-1) == -1;
}

bool RoomView::settingsShown() const { return m_bloc && m_bloc->showSetting; }
bool RoomView::roomSettingShown() const { return m_bloc && m_bloc->showRoomSetting; }

QVariantMap RoomView::roomSettingInputs() const
{
    const auto me = ownUser();
    const auto& room = RoomSession::instance().roomModel;
    // The four keys are present in any case; a missing user or room is given as an empty map or
    // string.
    return {
        {QStringLiteral("roomId"), room ? room->id : QString()},
        {QStringLiteral("color"), m_bloc ? m_bloc->background1Color : QColor(Qt::transparent)},
        {QStringLiteral("user"), me ? me->toJson().toVariantMap() : QVariantMap()},
        {QStringLiteral("roomModel"), room ? room->toJson().toVariantMap() : QVariantMap()},
    };
}

void RoomView::switchRoomSetting()
{
    if (!m_bloc)
        return;
    // The editor saves through the hub's accounts page: it goes when the hub goes.
    if (m_bloc->showRoomSetting)
        closeAccountEditor();
    m_bloc->add(SwitchShowRoomSetting{});
}

bool RoomView::accountEditorShown() const { return m_bloc && m_bloc->showAddAccount; }

void RoomView::openAccountEditor(const QVariantMap& account)
{
    if (!m_bloc)
        return;
    // Stored before the events below, so an editor built in response finds the new account.
    m_editedAccount = account;
    // The flag toggles: an open editor is closed first so that it is rebuilt for this account.
    if (m_bloc->showAddAccount)
        m_bloc->add(SwitchShowAddAccountRoom{});
    m_bloc->add(SwitchShowAddAccountRoom{RemoteUser::fromJson(QJsonObject::fromVariantMap(account))});
    // Replacing one account by another leaves the editor open as before, so the new account is
    // announced here without waiting for a refresh.
    announceRoom();
}

void RoomView::closeAccountEditor()
{
    if (m_bloc && m_bloc->showAddAccount)
        m_bloc->add(SwitchShowAddAccountRoom{});
}
bool RoomView::userListShown() const
{
    // The list gives way to the profile, the moments and the profile editor, and is shown when no
    // controller is bound.
    return !m_bloc || (!m_bloc->showUserProfile && !m_bloc->showGlobalMoments && !m_bloc->showEditUserProfile);
}

bool RoomView::profileShown() const
{
    // The editor takes precedence: with both flags set, the profile is hidden and editorShown is
    // true. A profile user without an id shows nothing.
    return m_bloc && m_bloc->showUserProfile && !m_bloc->showEditUserProfile && m_bloc->profileUser &&
           !m_bloc->profileUser->id.isEmpty();
}

bool RoomView::editorShown() const { return m_bloc && m_bloc->showEditUserProfile; }

bool RoomView::momentsShown() const { return m_bloc && m_bloc->showGlobalMoments; }

QString RoomView::ownToken() const
{
    const auto me = ownUser();
    return me ? me->token : QString();
}

QString RoomView::ownMemberId() const
{
    const auto me = ownUser();
    if (!me)
        return {};
    // The direct reference wins over the nested member record; with neither, the result is empty.
    if (!me->memberRef.isEmpty())
        return me->memberRef;
    return me->member ? me->member->id : QString();
}

QString RoomView::ownUserId() const
{
    const auto me = ownUser();
    return me ? me->id : QString();
}

void RoomView::closeMoments()
{
    if (m_bloc)
        m_bloc->add(SwitchShowGlobalMoments{false});
}

QVariantMap RoomView::profileUser() const
{
    // A true profileShown guarantees a controller and a profile user, so both can be dereferenced
    // here.
    return profileShown() ? m_bloc->profileUser->toJson().toVariantMap() : QVariantMap();
}

QString RoomView::roomId() const
{
    return requestRoomId();
}

void RoomView::requestLeave(double width, double height)
{
    if (!m_bloc || m_leaving)
        return;
    // The controller may call back much later, when the view is gone. The leaving flag is set in
    // backAction and not here, so a leave that was never confirmed can be requested again.
    QPointer<RoomView> self(this);
    m_bloc->onBack([self] {
        if (self)
            self->backAction();
    }, QSizeF(width, height));
}

void RoomView::backAction()
{
    if (m_leaving || !m_bloc)
        return;
    // Raised before the first step, so a second request arriving during the steps below is turned
    // away.
    m_leaving = true;
    emit leavingChanged();
    // Taken now: the route and this view go before the deferred steps run.
    QPointer<ChatBloc> bloc = m_bloc;
    const std::shared_ptr<RoomClientRepository> media = m_bloc->roomClientRepository;
    QPointer<QQuickWindow> window = m_window;
    if (isMeeting()) {
        // The microphone goes off in the meeting before the public room is current again.
        guarded(QStringLiteral("[MEETING] desktop-meeting-return-mic-failed: "), [&] {
            if (media)
                media->disableMic();
        });
        restorePublicSession();
    }
    guarded(QStringLiteral("[LOGOUT] Navigation error: "), [] {
        NavigationService& nav = NavigationService::instance();
        // Dialogs go first so that the pop removes the room's route and not one lying above it.
        // The last remaining route is never popped.
        nav.closeDialogs();
        if (nav.routes().size() > 1)
            nav.pop();
    });
    // The controller is the timer's context, so the teardown is dropped if it is destroyed first.
    // The lambda holds copies and calls a static function, because this view may no longer exist.
    QTimer::singleShot(teardownDelayMs(variant()), bloc, [bloc, media, window] { teardown(bloc, media, window); });
}

void RoomView::teardown(QPointer<ChatBloc> bloc, std::shared_ptr<RoomClientRepository> media, QPointer<QQuickWindow> window)
{
    // Static and fed by its arguments alone. The steps are guarded one by one, so a failing socket
    // does not keep the room or the media from being released.
    if (!bloc)
        return;
    // Each controller leaves its own socket: a meeting's leaves the public room's open underneath.
    guarded(QStringLiteral("[LOGOUT] Socket disconnect start error: "), [&] { bloc->socketDisconnect(); });
    guarded(QStringLiteral("[LOGOUT] Room cleanup error: "), [&] { bloc->leaveRoom(); });
    guarded(QStringLiteral("[LOGOUT] Window color update error: "), [&] { applyTopMainColor(window, QString()); });
    guarded(QStringLiteral("[LOGOUT] WebRTC cleanup error: "), [&] {
        if (!media)
            return;
        media->close();
        media->dispose().then([](QFuture<void> done) {
            try {
                // The future is already finished here, so this does not block; it rethrows a
                // stored exception, which is how a failed disposal reaches the log.
                done.waitForFinished();
            } catch (const std::exception& e) {
                consolePrint(QStringLiteral("[LOGOUT] WebRTC cleanup error: ") + errorText(e));
            }
        });
    });
}

void RoomView::dismissDisconnected()
{
    if (!m_bloc || m_leaving)
        return;
    // The meeting's overlay gives the meeting up and leaves the public room as it is.
    if (isMeeting()) {
        // Raises the leaving flag itself, so it must be called before the flag is set below.
        backAction();
        return;
    }
    m_leaving = true;
    emit leavingChanged();
    QPointer<ChatBloc> bloc = m_bloc;
    const std::shared_ptr<RoomClientRepository> media = m_bloc->roomClientRepository;
    // Unlike backAction, the teardown runs at once and before the pop, without the controller's
    // leave question.
    guarded(QStringLiteral("[LOGOUT] Socket disconnect start error: "), [&] { bloc->socketDisconnect(); });
    guarded(QStringLiteral("[LOGOUT] Room cleanup error: "), [&] { bloc->leaveRoom(); });
    guarded(QStringLiteral("[LOGOUT] WebRTC cleanup error: "), [&] {
        if (media) {
            media->close();
            media->dispose();
        }
    });
    guarded(QStringLiteral("[LOGOUT] Navigation error: "), [] {
        if (NavigationService::instance().routes().size() > 1)
            NavigationService::instance().pop();
    });
}

void RoomView::enableText()
{
    if (m_bloc)
        m_bloc->add(TextEnableSwitcher{});
}

void RoomView::showStopDetails()
{
    const auto me = ownUser();
    if (!me)
        return;
    NavigationService::instance().showToast(QStringLiteral(" server_now: ") + QString::number(me->serverNow) +
                                                QStringLiteral("\nserver_stop_remaining: ") +
                                                QString::number(me->serverStopRemaining.value_or(-1)),
                                            NavigationService::kToastDurationMs, QStringLiteral("#6e6e6e"));
}

void RoomView::followPage()
{
    CurrentPageCubit* pages = m_bloc ? m_bloc->currentPageCubit() : nullptr;
    // Equal indexes end the exchange between tabs and controller, which would otherwise keep
    // setting each other.
    if (!pages || pages->currentIndex == m_tabs.currentIndex())
        return;
    m_tabs.select(pages->currentIndex);
    // The tabs may not accept the page, for example page 5 with three tabs. The controller is then
    // set to the tab really shown, and the state change that follows finds both equal.
    if (pages->currentIndex != m_tabs.currentIndex())
        pages->setNewPage(m_tabs.currentIndex());
}

void RoomView::privateTabClosed(const PrivateChatModel& chat)
{
    if (!m_bloc)
        return;
    PrivateChatBloc* privateChats = m_bloc->privateChatBloc();
    if (privateChats) {
        const QString key = chat.key;
        // A record without a key is treated as having an empty one, so it stays unless the closed
        // chat's key is empty too.
        privateChats->pendingMsgs.removeIf([&](const HomeModel& r) { return r.key.value_or(QString()) == key; });
        // The stored reply target is removed directly, and the event then tells listeners that
        // this chat has none.
        privateChats->replayMsgs.remove(key);
        privateChats->add(ReplayPrivateMsgUpdate{key, std::nullopt});
    }
    // Private messages close again after a chat when the room says so: always (private status 3
    // or the "RSM" setting), or for partners without a member file (private status 2).
    const auto& room = variant().roomRecord(RoomSession::instance());
    // Without a room record the status is 0, so only the "RSM" setting can close private messages.
    const qint64 privateStatus = room ? room->privateStatus : 0;
    // The partner as stored in the chat is the fallback. If they are still in the room, the joined
    // record below replaces it, and its member file decides.
    RemoteUser partner = PrivateChatBloc::getPartner(chat, variant());
    for (const RemoteUser& joined : variant().joinedUsers(RoomSession::instance())) {
        if (joined.id == partner.id)
            partner = joined;
    }
    // Status 2 closes for a partner without a member file but not for one with it; status 3 closes
    // for both. Any other status closes only if the setting is exactly "true".
    const bool close = ChatBloc::_getSettingValue(QStringLiteral("RSM")) == QLatin1String("true")
                       || (!partner.member && privateStatus == 2) || privateStatus == 3;
    const auto me = ownUser();
    if (close && me) {
        // Written before changeStatus, so the controller already finds the right withdrawn.
        me->canPrivateChat = false;
        m_bloc->changeStatus();
    }
}

std::optional<MsgModel> RoomView::replyTarget() const
{
    if (!m_bloc)
        return std::nullopt;
    // Tab 0 is the room itself. Other tabs keep their reply target per chat key, so switching
    // between chats does not mix them up.
    if (m_tabs.currentIndex() == 0)
        return m_bloc->replayMsg;
    const auto& shown = variant().privateChats().chat;
    if (!shown || !m_bloc->privateChatBloc())
        return std::nullopt;
    return m_bloc->privateChatBloc()->replyFor(shown->key);
}

QVariantMap RoomView::replyCard() const
{
    // Without a target the card of an empty message, so that the hidden banner still binds.
    MessageRowContext ctx;
    const auto& room = RoomSession::instance().roomModel;
    // Points into the session's record, so the context must not be kept beyond this call.
    ctx.room = room ? &*room : nullptr;
    ctx.emojiCubit = message_rows::emojiCatalogue();
    return message_rows::replyCard(replyTarget().value_or(MsgModel()), ctx);
}

void RoomView::cancelReply()
{
    if (!m_bloc)
        return;
    if (m_tabs.currentIndex() == 0) {
        // Cleared directly as well as by the event, so announceReply below sees no target even if
        // the event has not been handled yet.
        m_bloc->replayMsg.reset();
        m_bloc->add(ReplayMsgUpdate{std::nullopt});
    } else if (const auto& shown = variant().privateChats().chat; shown && m_bloc->privateChatBloc()) {
        m_bloc->privateChatBloc()->replayMsgs.remove(shown->key);
        m_bloc->privateChatBloc()->add(ReplayPrivateMsgUpdate{shown->key, std::nullopt});
    }
    announceReply();
}

void RoomView::disposeRoom()
{
    if (!m_bloc)
        return;
    // Releases cameras and media only; the socket, the session and the route are left alone.
    const RoomServices& services = m_bloc->services();
    if (services.cameras)
        services.cameras->releaseRoom(variant().isMeeting());
    if (m_bloc->roomClientRepository)
        m_bloc->roomClientRepository->close();
}

void RoomView::applyTopMainColor(QPointer<QQuickWindow> window, const QString& prefix)
{
    // Missing app info or a missing key passes an empty string to the conversion. The window is a
    // guarded pointer because the deferred teardown can outlast it.
    const std::optional<QJsonObject> info = AppLook::appInfoJson();
    const QColor color = Constants::convertToColor(info ? info->value(QStringLiteral("rgb_top_main")).toString() : QString());
    if (window)
        window->setColor(color);
    // An empty prefix means that the caller wants no log line about an unreadable colour.
    if (!prefix.isEmpty() && !color.isValid())
        consolePrint(prefix + QStringLiteral("unreadable colour"));
}

void RoomView::dispose()
{
    if (m_disposed)
        return;
    // Set before any work, so a second or nested call returns at once.
    m_disposed = true;
    consolePrint(QStringLiteral("[SCREEN_DISPOSE] ChatScreenDesktop dispose called"));
    try {
        // The timer and the connections stop first, so that clearing the tabs and leaving the
        // meeting do not run this view's slots halfway through.
        m_countdownTimer.stop();
        for (const QMetaObject::Connection& link : std::as_const(m_links))
            disconnect(link);
        m_links.clear();
        m_tabs.clear();
        // A flag still set means that backAction never ran for this meeting, so its leave steps
        // are done here, at once and without the delay.
        if (m_meetingOpen && m_bloc) {
            // Closed without its back action: the meeting is still left and the public room made
            // current again.
            consolePrint(QStringLiteral("[MEETING] dispose-fallback"));
            QPointer<ChatBloc> bloc = m_bloc;
            // After a ban or a kick, of the meeting or of the public room, the public room
            // underneath was left too: its records are not put back, only the meeting's marks are
            // taken down.
            restorePublicSession(!bloc->stayEndedByForce());
            guarded(QStringLiteral("[SCREEN_DISPOSE] dispose-fallback: "), [&] { bloc->socketDisconnect(); });
            guarded(QStringLiteral("[SCREEN_DISPOSE] dispose-fallback: "), [&] { bloc->leaveRoom(); });
        }
        // Comes after the meeting's restore, which may have put back the room whose name is read
        // here.
        if (m_title) {
            // A meeting given back shows the public room's name again; otherwise no room is open.
            const std::optional<RoomModel>& room = RoomSession::instance().roomModel;
            m_title->emitState(m_publicGivenBack && room ? room->name : QString());
        }
        if (m_bloc) {
            // The controller must not call a window that is gone.
            if (m_bloc->roomWindow == this) {
                // The hook is removed together with the registration; if another window has
                // registered since, both belong to it and stay.
                m_bloc->roomWindow = nullptr;
                m_bloc->afterNextFrame = nullptr;
            }
            const RoomServices& services = m_bloc->services();
            if (services.cameras)
                services.cameras->releaseRoom(variant().isMeeting());
        }
        guarded(QStringLiteral("[SCREEN_DISPOSE] Error setting window color: "),
                [this] { applyTopMainColor(m_window, QStringLiteral("[SCREEN_DISPOSE] Error setting window color: ")); });
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("[SCREEN_DISPOSE] Error during dispose: ") + errorText(e));
    }
    consolePrint(QStringLiteral("[SCREEN_DISPOSE] ChatScreenDesktop dispose completed"));
}
