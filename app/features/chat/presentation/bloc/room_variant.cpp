/*
 * Builds the two constant records that make one controller act as the public room or as the
 * meeting, and answers the questions whose result depends on which one is asked. Each record is
 * built on first use and handed out by const reference, so callers share it and cannot alter it.
 * The selectors keep no state of their own: they branch on the kind and pick a slot of the session
 * passed in. Several return that slot by reference, so a write through the result lands in the
 * shared store.
 */
#include "features/chat/presentation/bloc/room_variant.h"

#include "core/functions/json_read.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/private_chat_session.h"
#include "features/chat/data/session/room_session.h"

namespace {

// Events with fixed names, in subscription order; the room's id and main-chat id come first.
const QStringList& publicRoomEvents()
{
    // Built on the first call and kept for the run, so the returned reference stays valid.
    static const QStringList names{
        QStringLiteral("state"), QStringLiteral("error_chat_service"), QStringLiteral("started_chat_service"),
        QStringLiteral("room-wait_chat_service"), QStringLiteral("rejected_chat_service"),
        QStringLiteral("knock-room"), QStringLiteral("broadcast-msg"), QStringLiteral("new-private-msg"),
        QStringLiteral("audio-file"), QStringLiteral("connectionError"), QStringLiteral("mic-off"),
        QStringLiteral("new-private-chat"), QStringLiteral("alert-msg"), QStringLiteral("new-alert"),
        QStringLiteral("mic-queue-update"), QStringLiteral("update-speakers"), QStringLiteral("muted-list"),
        QStringLiteral("speaker-time-update"), QStringLiteral("youtube-link-shared"), QStringLiteral("speaker-ended"),
        QStringLiteral("room-state"), QStringLiteral("room-update"), QStringLiteral("speaker-muted"),
        QStringLiteral("new-toast"), QStringLiteral("delete-private-msg"), QStringLiteral("invited_to_meeting"),
        QStringLiteral("camera-users-update"), QStringLiteral("camera-view-request"),
        QStringLiteral("camera-view-response"), QStringLiteral("vote:started"), QStringLiteral("vote:results")};
    return names;
}

const QStringList& meetingEvents()
{
    // Not a plain subset of the public list: "speaker-force-removed" is heard only here, while the
    // room-state, camera and private-chat opening events are left out.
    static const QStringList names{
        QStringLiteral("knock-room"), QStringLiteral("broadcast-msg"), QStringLiteral("new-private-msg"),
        QStringLiteral("audio-file"), QStringLiteral("youtube-link-shared"), QStringLiteral("new-alert"),
        QStringLiteral("mic-queue-update"), QStringLiteral("update-speakers"), QStringLiteral("muted-list"),
        QStringLiteral("speaker-time-update"), QStringLiteral("speaker-ended"), QStringLiteral("speaker-force-removed"),
        QStringLiteral("speaker-muted"), QStringLiteral("new-toast"), QStringLiteral("invited_to_meeting"),
        // Votes are shown in a meeting too, heard on its own socket.
        QStringLiteral("vote:started"), QStringLiteral("vote:results")};
    return names;
}

RoomVariant makePublicRoom()
{
    // Features is not touched here, so the public room runs on the header's defaults. A new flag
    // whose default suits the meeting must therefore be set here as well.
    RoomVariant v;
    v.kind = RoomVariant::Kind::PublicRoom;
    v.socketIsMeeting = false;
    // Reactions not named in the braces stay false. The names have to follow the declaration order
    // of ConnectionReaction, or the initializer does not compile.
    v.onConnectError = {.disableMic = true, .reconnectSockets = true};
    v.onDisconnect = {.dropOwnSpeaker = true, .disableMic = true, .rejoinMedia = true, .reconnectSockets = true};
    // By now the connection is back, so reconnectSockets stays false; recycling the sockets here
    // would drop the link just regained.
    v.onReconnect = {.dropOwnSpeaker = true, .disableMic = true, .resubscribeMediaDevices = true, .rejoinMedia = true,
                     .sendUReconnect = true};
    v.hasReconnectFailedCallback = true;
    v.startedCallbackOncePerEntry = false;
    v.overlayLeavesPublicRoom = true;
    v.isMeetingController = false;
    v.micSoundWithoutFileUrl = true;
    v.playerOnLeave = RoomVariant::PlayerOnLeave::Dispose;
    v.musicOnLeave = RoomVariant::MusicOnLeave::Close;
    v.logArea = QStringLiteral("desktop-room");
    v.tracePrefix = QStringLiteral("[CHAT_PUBLIC_TRACE]");
    v.ignoredReason = QStringLiteral("user_ignore_list");
    v.micLogPrefix = QStringLiteral("[mic] room-");
    v.mediaKeyPrefix = QStringLiteral("room_");
    v.speakerQueueReaction = RoomVariant::SpeakerQueueReaction::FollowMic;
    return v;
}

RoomVariant makeMeeting()
{
    RoomVariant v;
    v.kind = RoomVariant::Kind::Meeting;
    v.socketIsMeeting = true;
    // The meeting only records trouble and keeps its own microphone quiet; the public room and
    // its socket underneath are never touched from here.
    v.onConnectError = {.disableMic = true};
    v.onDisconnect = {.dropOwnSpeaker = true, .disableMic = true};
    v.onReconnect = {.dropOwnSpeaker = true, .disableMic = true};
    v.hasReconnectFailedCallback = false;
    v.startedCallbackOncePerEntry = true;
    v.overlayLeavesPublicRoom = false;
    v.isMeetingController = true;
    v.micSoundWithoutFileUrl = false;
    v.playerOnLeave = RoomVariant::PlayerOnLeave::Stop;
    v.musicOnLeave = RoomVariant::MusicOnLeave::ClearMeetingState;
    v.logArea = QStringLiteral("desktop-meeting");
    v.tracePrefix = QStringLiteral("[MEETING_PUBLIC_TRACE]");
    v.ignoredReason = QStringLiteral("meeting_user_ignore_list");
    v.micLogPrefix = QStringLiteral("[mic] meeting-");
    v.mediaKeyPrefix = QStringLiteral("meeting_");
    v.speakerQueueReaction = RoomVariant::SpeakerQueueReaction::MarkMicOpen;
    v.ownTimeOverClosesVideo = true;
    v.speakerEndResetsTimeLeft = true;
    // A reference, so the assignments below land in the record that is returned. Apart from votes,
    // each of them reverses the header's default.
    RoomVariant::Features& f = v.features;
    f.votes = true;
    f.voiceNotes = false;
    f.gameNotices = false;
    f.settingsPanels = false;
    f.meetingInvitationItem = false;
    f.commandDialogs = false;
    f.meetingPasswordChange = false;
    f.roomDetailsUpdate = false;
    f.kickMasterNotice = false;
    f.rowCameraItem = false;
    f.ownRowSpeakerSoundItems = true;
    f.rowDoubleClickOpensPrivateChat = true;
    f.menusOpenAtPointer = true;
    f.allMenuItemsEnabled = true;
    f.hidesBlockedMessages = false;
    f.cardMomentsItem = false;
    f.cardVoteItem = false;
    f.cardSpeakerSoundItems = false;
    f.cardCameraItemLast = true;
    f.cameraItemFeedback = false;
    f.gameNumberDialog = false;
    f.giveMicToChosenAction = false;
    f.greenMenuToasts = true;
    f.userInfoShownWhilePending = false;
    f.rowsShadeOnHover = true;
    f.voiceMessageBodies = false;
    f.camelCaseJoinLeaveNotices = true;
    f.noticeTapNeedsPublicChat = false;
    f.plainSenderSupervisorItemRankedOnly = true;
    f.chromeStopDialog = true;
    f.rowVoteItem = false;
    f.rowSpeakingFrame = false;
    f.rowMenuFixedLabels = true;
    f.rowItemsNeedFullPublicChat = true;
    f.counterBadge = true;
    return v;
}

} // namespace

const RoomVariant& RoomVariant::publicRoom()
{
    // A function-local static is initialized once, even when several threads make the first call
    // together.
    static const RoomVariant v = makePublicRoom();
    return v;
}

const RoomVariant& RoomVariant::meeting()
{
    static const RoomVariant v = makeMeeting();
    return v;
}

bool RoomVariant::showsSharedMedia(bool recordIsMeeting, bool meetingWindowOpen) const
{
    // The meeting ignores meetingWindowOpen. The public room needs both flags false: its own
    // record (recordIsMeeting false) with a meeting window open still gives false.
    if (isMeeting())
        return recordIsMeeting;
    return !recordIsMeeting && !meetingWindowOpen;
}

std::shared_ptr<RemoteUser> RoomVariant::ownUser(const MainUserSession& session) const
{
    // Returned by value, so the caller shares ownership and keeps this user alive even if the slot
    // is given another one meanwhile.
    return isMeeting() ? session.meetingUser : session.publicUser();
}

std::shared_ptr<RemoteUser>& RoomVariant::ownUserSlot(MainUserSession& session) const
{
    // The slot itself, not a copy: assigning to the result replaces the user for everyone who
    // reads this session.
    return isMeeting() ? session.meetingUser : session.publicUser();
}

const std::optional<RoomModel>& RoomVariant::roomRecord(const RoomSession& session) const
{
    // May be empty, so check it before reading. Both branches must yield references; if one
    // returned by value, the result would refer to a destroyed temporary.
    return isMeeting() ? session.meetingRoomModel() : session.publicRoomRecord();
}

QList<RemoteUser>& RoomVariant::joinedUsers(RoomSession& session) const
{
    // The reference points into the session and must not outlive it.
    return isMeeting() ? session.meetingJoinedUsers : session.joinedUsers;
}

QList<RemoteUser>& RoomVariant::ignoredUsers(RoomSession& session) const
{
    return isMeeting() ? session.meetingIgnoredUsers : session.ignoredUsers;
}

bool& RoomVariant::privateTextFieldEnabled(RoomSession& session) const
{
    return isMeeting() ? session.meetingPrivateTextFieldEnabled : session.textFieldEnabled;
}

PrivateChatSession& RoomVariant::privateChats() const
{
    return isMeeting() ? PrivateChatSession::meetingInstance() : PrivateChatSession::instance();
}

QString RoomVariant::requestRoomId(const RoomModel& current) const
{
    // While the meeting window is open the current record is the meeting's, and the service knows
    // the meeting by the reference the record carries.
    return isMeeting() ? current.meetingRef : current.id;
}

QString RoomVariant::requestRoomId(const RoomSession& session) const
{
    // The meeting reads the session's current record here, while roomRecord() takes
    // meetingRoomModel(). The overload above then picks meetingRef or id from the record found.
    const std::optional<RoomModel>& room = isMeeting() ? session.roomModel : session.publicRoomRecord();
    return room ? requestRoomId(*room) : QString();
}

bool RoomVariant::privateMessageOnMeetingSocket(bool partnerIsMember) const
{
    // A partner outside the meeting is reached through the public room.
    return isMeeting() && partnerIsMember;
}

QStringList RoomVariant::subscriptions(const RoomModel& room) const
{
    // A fresh list for each call, since the first two names depend on the room; appending to it
    // leaves the static event lists unchanged.
    QStringList names{room.id, room.mainChat};
    names += isMeeting() ? meetingEvents() : publicRoomEvents();
    return names;
}

bool RoomVariant::leavesSocketOnError(const QJsonValue& errorCode) const
{
    if (isMeeting())
        return true;
    // The default of -1 differs from 3, so falling back to it keeps the public room on its socket.
    return json::toInt(errorCode, -1) == 3;
}

bool RoomVariant::joinLeaveSoundSilenced(bool meetingWindowOpen) const
{
    // The meeting's own joins and leaves are not silenced here, even while its window is open.
    return !isMeeting() && meetingWindowOpen;
}

bool RoomVariant::ksnSoundAllowed(const QString& ksnValue) const
{
    // An exact, case-sensitive match: "True" or "1" keeps the sound off.
    return !isMeetingController && ksnValue == QLatin1String("true");
}

QString RoomVariant::leaveQuestion(bool sessionIsMeeting) const
{
    // The session decides first: without a meeting session even the meeting variant asks the plain
    // room question. With one, the two variants word the meeting question differently.
    if (!sessionIsMeeting)
        return QStringLiteral("هل تريد مغادرة الغرفة ؟");
    return isMeeting() ? QStringLiteral("هل تود الخروج من غرفة الاجتماع") : QStringLiteral("هل تريد مغادرة غرفة الاجتماعات؟");
}

QString RoomVariant::roomTabTitle(const QString& locale) const
{
    // Only the exact code "ar" selects the Arabic title; "ar_EG" would give "Main". The public
    // room then pads the title with two spaces on each side.
    const QString title = locale == QLatin1String("ar") ? QStringLiteral("الجميع") : QStringLiteral("Main");
    return isMeeting() ? title : QStringLiteral("  ") + title + QStringLiteral("  ");
}

std::optional<QString> RoomVariant::selfWelcomeKey(const QString& userId) const
{
    // Without a user id the key would be the bare prefix, the same for everyone, so none is given.
    // In the meeting, user "42" gets "meeting_self_welcome_42".
    if (!keepsSelfWelcomeNotice() || userId.isEmpty())
        return std::nullopt;
    return QStringLiteral("meeting_self_welcome_") + userId;
}
