#pragma once
// What makes the one room controller and its views act for the public room or for the meeting
// beside it: the socket, the user, room and list slots of the shared stores, the room id that
// requests carry, the events subscribed once the room has started, how connection trouble is met,
// which sounds may play, log names and view keys, and which features exist. Plain values; the two
// instances are publicRoom() and meeting().

#include "core/model/room_model.h"
#include "features/chat/data/models/remote_user.h"

#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

class MainUserSession;
class PrivateChatSession;
class RoomSession;

struct RoomVariant {
    enum class Kind { PublicRoom, Meeting };

    // What a connection notification does besides recording the connection state.
    struct ConnectionReaction {
        bool dropOwnSpeaker = false;          // the own id leaves the speaker list, the media client is told
        bool disableMic = false;
        bool resubscribeMediaDevices = false;
        bool rejoinMedia = false;             // the media client joins its room again if it lost it
        bool reconnectSockets = false;        // both chat sockets are recycled
        bool sendUReconnect = false;          // "u-reconnect" on the room socket
        bool operator==(const ConnectionReaction&) const = default;
    };

    // What the controller's leave does with its sound player.
    enum class PlayerOnLeave { Dispose, Stop };
    // What the controller's leave does with the shared music: the public room closes its music
    // (and tells the room when it is the owner's); the meeting only empties a meeting record that is
    // shown, so the public room's music, parked or playing again, is never touched or announced.
    enum class MusicOnLeave { Close, ClearMeetingState };

    // What the window does when the speaker list changes or a speaker's time ends. FollowMic: the
    // window itself turns the microphone off for a user who left the speakers and closes that
    // user's video; MarkMicOpen: only a new speaker list that holds the user marks the microphone
    // open, the controller's media client already follows the speaker role.
    enum class SpeakerQueueReaction { FollowMic, MarkMicOpen };

    struct Features {
        bool votes = true;                    // "vote:started" and "vote:results" are listened for
        bool voiceNotes = true;               // the composer records, private chats keep pending rows
        bool gameNotices = true;              // ludo and billiards notice rows
        bool settingsPanels = true;           // settings, room settings and add-account side pages
        bool meetingInvitationItem = true;    // the supervisor menus' invitation to the meeting
        bool commandDialogs = true;           // dialogs for a stop, its lifting and a warning
        bool meetingPasswordChange = true;    // ChangeMeetingPassword is sent, else refused
        bool roomDetailsUpdate = true;        // SetRoomDetails is sent, else refused
        bool kickMasterNotice = true;
        bool rowCameraItem = true;            // the member row menu's camera item
        bool ownRowSpeakerSoundItems = false; // "19"/"20" on the own row while speaking
        bool rowDoubleClickOpensPrivateChat = false;
        bool menusOpenAtPointer = false;      // secondary click at the pointer, else primary click below
        bool allMenuItemsEnabled = false;     // no item greyed for a stopped public chat
        bool hidesBlockedMessages = true;     // the bubble hides blocked and reported senders
        // The member card's menu and the supervisor menus.
        bool cardMomentsItem = true;          // the card's moments item
        bool cardVoteItem = true;             // the own card's vote item
        bool cardSpeakerSoundItems = true;    // "19"/"20" on the own card while speaking
        bool cardCameraItemLast = false;      // the card's camera item after its report item
        // The camera item names a paused camera and only says so when chosen, and a request it
        // sends is confirmed by a toast.
        bool cameraItemFeedback = true;
        bool gameNumberDialog = true;         // "77" opens the game-number dialog, else it is offered inert
        bool giveMicToChosenAction = true;    // the microphone submenu's "6" sends "enable-mic-for-user"
        bool greenMenuToasts = false;         // the supervisor menu's confirmations
        bool userInfoShownWhilePending = true; // the bubble's user information shows its wait and failure
        bool rowsShadeOnHover = false;        // rows and cards darken under the pointer
        bool voiceMessageBodies = true;       // a voice message plays in its bubble, else shows as text
        bool camelCaseJoinLeaveNotices = false; // "newUser"/"disUser" read as joins and leaves too
        bool noticeTapNeedsPublicChat = true; // a tapped notice writes only with both public-chat rights
        bool plainSenderSupervisorItemRankedOnly = false; // the plain sender menu's "4" as in the card form
        // The stop dialog 500 wide with square corners and its boxes in two columns, its actions on a
        // grey strip in the room's chrome colours, and its server-stop alert in those colours.
        bool chromeStopDialog = false;
        bool rowVoteItem = true;              // the own row's vote item
        bool rowSpeakingFrame = true;         // a speaking member's row is framed
        bool rowMenuFixedLabels = false;      // supervision and game-number items in fixed Arabic, the name padded
        bool rowItemsNeedFullPublicChat = false; // ignore, game number and report need both public-chat rights
        bool counterBadge = false;            // the member counter drawn as a shaded badge
    };

    Kind kind = Kind::PublicRoom;

    // --- sockets ---
    bool socketIsMeeting = false;             // client events and serviceConnectRaw

    // --- slots of the shared stores ---
    std::shared_ptr<RemoteUser> ownUser(const MainUserSession& session) const;
    std::shared_ptr<RemoteUser>& ownUserSlot(MainUserSession& session) const;
    // The room record the controller reads: the current room, or the meeting's record.
    const std::optional<RoomModel>& roomRecord(const RoomSession& session) const;
    QList<RemoteUser>& joinedUsers(RoomSession& session) const;
    QList<RemoteUser>& ignoredUsers(RoomSession& session) const;
    bool& privateTextFieldEnabled(RoomSession& session) const;
    // The store of this room's private chats.
    PrivateChatSession& privateChats() const;

    // The room id that requests (REST, private chats, commands, reports) carry for this room.
    QString requestRoomId(const RoomModel& current) const;
    // The same from the stores: the public room names its own record even while the meeting's
    // record is the current one; the meeting names the current record's reference. Empty without
    // a record.
    QString requestRoomId(const RoomSession& session) const;
    // Whether a private message goes on the meeting socket; partnerIsMember tells whether the
    // partner of the open chat (when one is open) is a member of the meeting.
    bool privateMessageOnMeetingSocket(bool partnerIsMember) const;

    // --- subscriptions once "started" has arrived, in order ---
    QStringList subscriptions(const RoomModel& room) const;

    // --- connection and errors ---
    // Whether an "error" on entry also leaves the socket; errorCode is the payload's "error_code".
    bool leavesSocketOnError(const QJsonValue& errorCode) const;
    ConnectionReaction onConnectError;
    ConnectionReaction onDisconnect;
    ConnectionReaction onReconnect;
    bool hasReconnectFailedCallback = true;   // the room socket's given-up reconnection
    bool startedCallbackOncePerEntry = false; // a later "started" only refreshes the state
    bool overlayLeavesPublicRoom = true;      // the reconnect overlay's button
    bool isMeetingController = false;         // the room state's meeting-controller flag

    // --- sounds ---
    // Joins and leaves are silent while a meeting window covers the room.
    bool joinLeaveSoundSilenced(bool meetingWindowOpen) const;
    // Sounds under the setting "KSN" play when it is "true", and never in a meeting.
    bool ksnSoundAllowed(const QString& ksnValue) const;
    bool micSoundWithoutFileUrl = true;       // "audio-file" without "fileUrl" plays the default sound
    PlayerOnLeave playerOnLeave = PlayerOnLeave::Dispose;
    MusicOnLeave musicOnLeave = MusicOnLeave::Close;

    // --- shared media ---
    SpeakerQueueReaction speakerQueueReaction = SpeakerQueueReaction::FollowMic;
    bool ownTimeOverClosesVideo = false;      // the own time reaching 0 sends the empty video link
    bool speakerEndResetsTimeLeft = false;    // "speaker-ended" also sets the time left to 0
    // Whether this room's window shows a shared video or music record: each room shows only its
    // own records, and the public room none while a meeting window covers it.
    bool showsSharedMedia(bool recordIsMeeting, bool meetingWindowOpen) const;

    // --- texts, log names and view keys ---
    QString leaveQuestion(bool sessionIsMeeting) const;
    QString roomTabTitle(const QString& locale) const;
    QString logArea;                          // diagnostics tag of room events
    QString tracePrefix;                      // console trace of a public message
    QString ignoredReason;                    // trace reason of a dropped ignored sender
    QString micLogPrefix;                     // "[mic] …" event names of the speaker sound
    QString mediaKeyPrefix;                   // keys of the floating media frames
    // Whether the room keeps one welcome notice of its own, keyed by the user, instead of the
    // opening greeting row.
    bool keepsSelfWelcomeNotice() const { return isMeeting(); }
    // The key of the own welcome notice; none where the room shows none.
    std::optional<QString> selfWelcomeKey(const QString& userId) const;

    Features features;

    bool isMeeting() const { return kind == Kind::Meeting; }

    static const RoomVariant& publicRoom();
    static const RoomVariant& meeting();
};
