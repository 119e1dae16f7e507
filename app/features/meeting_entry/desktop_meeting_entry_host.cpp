/*
 * Carries out the steps of a meeting entry on the running program and undoes them afterwards. On
 * the way in it gathers the public room's data, opens the meeting socket, suspends shared media,
 * marks the user busy and pushes the meeting page; on the way back the restore, resume and rejoin
 * calls reverse this. The steps share the public controller, held weakly, the meeting controller,
 * held by this object, and the status number kept by markBusy(). Steps on a public room that has
 * gone do nothing or return a finished future or a fallback value.
 */
#include "features/meeting_entry/desktop_meeting_entry_host.h"

#include "core/constants/api_url.h"
#include "core/constants/constants.h"
#include "core/constants/system_settings.h"
#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "core/general_info/general_info.h"
#include "core/navigation/navigation_service.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/meeting_bloc.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/current_page_cubit.h"
#include "features/chat/presentation/widgets/music/music_link_cubit.h"
#include "features/chat/presentation/widgets/youtube/youtube_link_cubit.h"
#include "features/entry_dialog/dialog/member_stat.h"
#include "features/room/room_media_client.h"
#include "features/room/room_media_factory.h"
#include "features/root/create_unique_id_use_case.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtQuick/QQuickWindow>

#include <limits>

namespace {

template <typename T>
std::shared_ptr<T> lookup()
{
    // The registration is checked first, so a type nobody registered gives null and callers can
    // take their fallback branch.
    auto& locator = appServiceLocator();
    return locator.isRegistered<T>() ? locator.get<T>() : nullptr;
}

RoomMediaClient* mediaClientOf(ChatBloc* bloc)
{
    // The cast gives null both for an empty repository and for another implementation, so
    // hasMediaClient() can be true while this finds nothing to suspend or resume. The controller
    // keeps ownership; the pointer is for immediate use.
    return bloc ? dynamic_cast<RoomMediaClient*>(bloc->roomClientRepository.get()) : nullptr;
}

DesktopYoutubeLinkCubit* videoOf(ChatBloc* bloc)
{
    return bloc ? dynamic_cast<DesktopYoutubeLinkCubit*>(bloc->youtubeLinkCubit()) : nullptr;
}

DesktopMusicLinkCubit* musicOf(ChatBloc* bloc)
{
    return bloc ? dynamic_cast<DesktopMusicLinkCubit*>(bloc->services().music.get()) : nullptr;
}

} // namespace

DesktopMeetingEntryHost::DesktopMeetingEntryHost(ChatBloc* publicRoom,
                                                 std::function<std::shared_ptr<ChatBloc>()> meetingRoom)
    : m_public(publicRoom), m_makeMeeting(std::move(meetingRoom))
{
}

std::shared_ptr<ChatBloc> DesktopMeetingEntryHost::sharedMeetingController() { return lookup<MeetingBloc>(); }

ChatBloc* DesktopMeetingEntryHost::meeting()
{
    // A null answer is not remembered: the next call asks the factory again. Once a controller is
    // given, every later step of this entry works on that same one, even if the container gets a
    // new registration.
    if (!m_meeting && m_makeMeeting)
        m_meeting = m_makeMeeting();
    return m_meeting.get();
}

QFuture<QList<SettingModel>> DesktopMeetingEntryHost::generalSettings()
{
    if (m_public && m_public->services().generalSettings)
        return m_public->services().generalSettings->getGeneralInfo();
    // A finished future with an empty list lets the caller continue in the same way as after a
    // real load.
    return QtFuture::makeReadyFuture(QList<SettingModel>());
}

QFuture<Result<QString>> DesktopMeetingEntryHost::installId()
{
    if (auto uuid = lookup<CreateUniqueIDUseCase>())
        return uuid->getOrCreateUUID();
    // The missing store is reported inside the Result; the future itself finishes normally.
    return QtFuture::makeReadyFuture(Result<QString>::failure(QStringLiteral("no identifier store")));
}

QFuture<std::optional<QString>> DesktopMeetingEntryHost::deviceKey() { return Constants::getDeviceKey(); }

MeetingEntryInputs DesktopMeetingEntryHost::publicInputs()
{
    // Takes a snapshot for the entry. The user is copied, so assigning a new session user later
    // does not alter these inputs, and without a session user in.user keeps its default value.
    MeetingEntryInputs in;
    const std::shared_ptr<RemoteUser> user = MainUserSession::instance().user;
    if (user)
        in.user = *user;
    const RoomSession& session = RoomSession::instance();
    const SystemSettings& settings = SystemSettings::instance();
    in.restBase = ApiUrl::restBase() + QLatin1Char('/');
    in.soundUrl = QStringLiteral("wss://%1:%2").arg(settings.host()).arg(settings.mediaPort());
    if (session.roomModel)
        in.publicMeetingRef = session.roomModel->meetingRef;
    std::optional<EnterModel> answer = m_public ? m_public->publicEnterModel() : std::nullopt;
    if (answer)
        in.publicAnswerMember = answer->member;
    // Needs in.user and the public answer, so both are read before this line.
    in.memberId = meeting_entry::currentPublicMemberId(in.user, answer, session.joinedUsers);
    in.version = MemberStat::buildNumber();
    in.now = QDateTime::currentDateTime();
    return in;
}

QString DesktopMeetingEntryHost::publicAnswerMeetingRef()
{
    const std::optional<EnterModel> answer = m_public ? m_public->publicEnterModel() : std::nullopt;
    // An empty string stands both for no public room and for a room that has no enter answer yet.
    return answer ? answer->room.meetingRef : QString();
}

QString DesktopMeetingEntryHost::displayName() { return GeneralInfo::cachedUserName.value_or(QString()); }

bool DesktopMeetingEntryHost::answersOnMeetingSocket() { return RoomSession::instance().isMeeting(); }

QFuture<void> DesktopMeetingEntryHost::leavePublicMic()
{
    return m_public ? m_public->leavePublicMicBeforeEnteringMeeting() : QtFuture::makeReadyFuture();
}

void DesktopMeetingEntryHost::connectMeeting(const SocketQuery& query, std::function<void(const QJsonValue&)> started)
{
    ChatBloc* controller = meeting();
    // On this path started is not called and no socket opens; the log line is the only trace.
    if (!controller) {
        consolePrint(QStringLiteral("[MEETING] no meeting controller"));
        return;
    }
    // The controller outlives its meetings: whatever the previous one left (members, rows, private
    // chats, queues, delayed work) goes before this entry's socket opens. Not while a meeting
    // window still shows it.
    if (!RoomSession::instance().meetingUiActive)
        controller->leaveRoom();
    // Comes after leaveRoom(), since clearing the controller after connecting would work on the
    // new entry's state.
    controller->serviceConnectRaw(query, std::move(started));
}

void DesktopMeetingEntryHost::keepMeetingAnswer(const EnterModel& answer)
{
    // Kept on the public room's controller; openMeetingWindow() stores the answer on the meeting
    // controller separately.
    if (m_public)
        m_public->meetingEnterModel = answer;
}

void DesktopMeetingEntryHost::showFirstPage()
{
    // The meeting window opens on its room tab; the public window keeps the page it shows.
    ChatBloc* controller = meeting();
    if (controller && controller->currentPageCubit())
        controller->currentPageCubit()->setNewPage(0);
}

void DesktopMeetingEntryHost::suspendSharedVideo()
{
    // A non-null cubit proves that m_public is set, which is why the queue can be read without
    // another check. resumeSharedVideo() relies on the same rule and passes the queue as it stands
    // at that later moment.
    if (DesktopYoutubeLinkCubit* video = videoOf(m_public))
        video->suspendRegularRoomPlaybackForMeeting(m_public->speakerQueue);
}

void DesktopMeetingEntryHost::suspendSharedMusic()
{
    if (DesktopMusicLinkCubit* music = musicOf(m_public))
        music->suspendRegularRoomPlaybackForMeeting();
}

bool DesktopMeetingEntryHost::hasMediaClient() { return m_public && m_public->roomClientRepository; }

QFuture<void> DesktopMeetingEntryHost::suspendRemotePlayback()
{
    if (RoomMediaClient* client = mediaClientOf(m_public))
        return client->suspendRemotePlayback();
    return QtFuture::makeReadyFuture();
}

void DesktopMeetingEntryHost::closeMediaClient()
{
    // Only close() is called and the repository pointer stays, so rejoinMediaClient() can later
    // call join() on the same object.
    if (m_public && m_public->roomClientRepository)
        m_public->roomClientRepository->close();
}

void DesktopMeetingEntryHost::markBusy()
{
    if (!m_public)
        return;
    // Saved before it is overwritten, and meant to run once per entry: from status 0 the first
    // call keeps 0 and sets 2, but a second call would keep 2, and restoreStatus() would then
    // leave the user on 2.
    m_keptStatus = m_public->statusIndex;
    m_public->statusIndex = 2;
    m_public->myUserState = m_public->statusItems.value(2);
}

void DesktopMeetingEntryHost::openMeetingWindow(const QVariantMap& arguments, const EnterModel& answer,
                                                std::function<void(bool returned)> closed)
{
    ChatBloc* meeting = this->meeting();
    NavigationService& nav = NavigationService::instance();
    // The controller the views bound to before the meeting: the public room's, or in the lobby
    // the run's room controller.
    QPointer<ChatBloc> before(RoomContext::current());
    if (meeting) {
        // The meeting window's own media client joins as a listener at once.
        if (auto media = lookup<RoomMediaFactory>()) {
            // Missing arguments become empty strings here, so the caller must put both keys in the
            // map.
            const std::shared_ptr<RoomClientRepository> client =
                media->create(arguments.value(QStringLiteral("roomId")).toString(),
                              arguments.value(QStringLiteral("display_name")).toString());
            // The controller receives the client before join(), so it already holds the client
            // when joining starts.
            meeting->setRoomClientRepository(client);
            client->join();
        }
        meeting->meetingEnterModel = answer;
        RoomContext::setCurrent(meeting);
        // A ban or a kick from the meeting sends the user home: the public room underneath is
        // left as well (its socket with an explicit leave), not given back.
        QPointer<ChatBloc> publicRoom(m_public);
        // A ban or a kick from the public room sends the user home from the meeting too: no return.
        meeting->besideRoom = publicRoom;
        // The weak pointer makes a forced exit harmless to a public room destroyed in the
        // meantime: the handler then returns at once.
        meeting->onForcedExit = [publicRoom] {
            if (!publicRoom)
                return;
            publicRoom->socketDisconnect();
            publicRoom->leaveRoom();
        };
    }
    // Measured before the push, so it is the size of the stack without the meeting page. With
    // depth 1, a pop that leaves 2 routes is ignored, while one that leaves 1 means the meeting
    // page has gone.
    const qsizetype depth = nav.routes().size();
    // The connections exist only once connect() has returned, yet either handler must be able to
    // cut both, so the list is shared through a pointer.
    auto links = std::make_shared<QList<QMetaObject::Connection>>();
    // Shared for the same reason: each handler holds its own copy of end, and a plain bool would
    // be copied with it.
    auto done = std::make_shared<bool>(false);
    QPointer<ChatBloc> meetingGuard(meeting);
    // Ends the meeting view once, whichever signal comes first. The earlier controller becomes
    // current again before closed runs, so the follow-up already sees the right room. A route
    // reset passes false, which leaves onForcedExit in place; only a real return clears it.
    const auto end = [links, done, before, meetingGuard, closed](bool returned) {
        if (*done)
            return;
        *done = true;
        for (const QMetaObject::Connection& link : std::as_const(*links))
            QObject::disconnect(link);
        // A forced exit pops this page before it runs its follow-up: keep that for it.
        if (returned && meetingGuard)
            meetingGuard->onForcedExit = nullptr;
        RoomContext::setCurrent(before);
        closed(returned);
    };
    *links << QObject::connect(&nav, &NavigationService::routePopped, &nav, [end, depth, meetingGuard, &nav] {
        // A ban or a kick, from the meeting or from the public room, pops the meeting page too, on
        // its way home: that is no return.
        if (nav.routes().size() <= depth)
            end(!(meetingGuard && meetingGuard->stayEndedByForce()));
    });
    *links << QObject::connect(&nav, &NavigationService::routesReset, &nav, [end] { end(false); });
    // Pushed last, so the meeting controller is already current when the page is created and both
    // handlers are listening before it can be popped.
    nav.push(kMeetingRoute, arguments);
}

void DesktopMeetingEntryHost::restoreStatus()
{
    if (!m_public)
        return;
    m_public->statusIndex = m_keptStatus;
    m_public->myUserState = m_public->statusItems.value(m_keptStatus);
    // The session's user carries its own status number, so it is set along with the controller's
    // two fields, and changeStatus() follows when all of them agree.
    if (const std::shared_ptr<RemoteUser> user = MainUserSession::instance().user)
        user->status = m_keptStatus;
    m_public->changeStatus();
}

void DesktopMeetingEntryHost::resumeSharedVideo()
{
    if (DesktopYoutubeLinkCubit* video = videoOf(m_public))
        video->resumeRegularRoomPlaybackAfterMeeting(m_public->speakerQueue);
}

void DesktopMeetingEntryHost::resumeSharedMusic()
{
    if (DesktopMusicLinkCubit* music = musicOf(m_public))
        music->resumeRegularRoomPlaybackAfterMeeting();
}

void DesktopMeetingEntryHost::resumeRemotePlayback()
{
    if (RoomMediaClient* client = mediaClientOf(m_public))
        client->resumeRemotePlayback();
}

QFuture<void> DesktopMeetingEntryHost::clearPublicMic()
{
    return m_public ? m_public->clearPublicMicAfterLeavingMeeting() : QtFuture::makeReadyFuture();
}

void DesktopMeetingEntryHost::rejoinMediaClient()
{
    // Counterpart of closeMediaClient(); it does nothing when the public room never had a client.
    if (m_public && m_public->roomClientRepository)
        m_public->roomClientRepository->join();
}

void DesktopMeetingEntryHost::restoreWindowColour()
{
    if (!m_public)
        return;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // Top-level windows that are not Qt Quick windows are skipped, and the loop stops at the
        // first match, so one window at most is recoloured.
        if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
            quick->setColor(m_public->background1Color);
            return;
        }
    }
}

bool DesktopMeetingEntryHost::meetingUiActive() { return RoomSession::instance().meetingUiActive; }

quint64 DesktopMeetingEntryHost::publicGeneration()
{
    // The largest value stands for a public room that has gone. It differs from any ordinary
    // generation noted earlier, so comparing the two shows a change.
    return m_public ? m_public->roomGeneration() : std::numeric_limits<quint64>::max();
}
