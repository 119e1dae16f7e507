// ChatBloc: entering a room, the socket's status notifications and the room's server listeners.

#include "features/chat/presentation/bloc/chat_bloc.h"

#include "core/diagnostics/server_log.h"
#include "core/functions/console.h"
#include "core/functions/display_text.h"
#include "core/functions/json_read.h"
#include "core/services/custom_alert.h"
#include "core/services/morvex_audio_player.h"
#include "features/chat/data/models/private_chat_model.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc_support.h"
#include "features/chat/presentation/bloc/shared_video_finder.h"
#include "features/chat/presentation/controllers/current_page_cubit.h"
#include "features/chat/presentation/controllers/private_chat_bloc.h"
#include "features/chat/presentation/controllers/speaker_cubit.h"
#include "screen_saver_inhibitor.h"

#include <QtCore/QJsonArray>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <cmath>

using chat_bloc::arabic;
using chat_bloc::errorText;
using chat_bloc::jsonText;

namespace {

// Connection states travel as plain text inside ConnectionStateUpdate. The room.mainChat handler
// compares connectionState with kConnected, so the spelling is part of the logic and not just a
// label.
const QString kErrorConnection = QStringLiteral("ERROR_CONNECTION");
const QString kConnected = QStringLiteral("CONNECTED");

// The refusal shown when the server's message cannot be read: the entry still failed.
QJsonObject unreadableRefusal()
{
    return {{QStringLiteral("msg_ar"), QStringLiteral("تعذر الدخول إلى الغرفة")},
            {QStringLiteral("msg_en"), QStringLiteral("Could not enter the room")}};
}

// The server's message of "rejected" and "error": a map, or a text holding the JSON of a map.
std::optional<QJsonObject> readMessage(const QJsonValue& payload)
{
    // A payload that is not a map gives an empty object here, and a missing key an undefined
    // value, so both fall through to nullopt without a check of their own.
    const QJsonValue message = payload.toObject().value(QStringLiteral("message"));
    if (message.isObject())
        return message.toObject();
    if (message.isString()) {
        bool ok = false;
        // The text form is accepted only when it parses: "{\"msg_en\":\"Full\"}" gives a map,
        // while the bare word "Full" leaves ok false and ends as nullopt.
        const QJsonObject parsed = json::parseObject(message.toString().toUtf8(), &ok);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

bool isIntegral(const QJsonValue& v)
{
    return v.isDouble() && std::trunc(v.toDouble()) == v.toDouble() && std::abs(v.toDouble()) < 9.0e15;
}

} // namespace

// --- entering ---

void ChatBloc::serviceConnectRaw(const SocketQuery& query, std::function<void(const QJsonValue& started)> action)
{
    // Each entry gets its own number. onStarted compares it with m_startedActionGeneration to tell
    // a first "started" from a repeated one, so it has to change before a listener of this entry
    // can run. The two flags below are reset with it, so that nothing set during the previous
    // entry carries over into this one.
    ++m_roomGeneration;
    m_leftByForce = false;
    m_mediaRejoinDue = false;
    const bool isMeeting = onMeetingSocket();
    // The socket choice is read once, so the connection and the listeners registered below all go
    // to the same socket.
    m_realChatRepo->connect(isMeeting, query, statusCallbacks());

    // An "error" event does two things: it turns the connection state to ERROR_CONNECTION and ends
    // the entry as a refusal. A message that cannot be read still produces the refusal, with the
    // fallback text, so the user is not left waiting.
    m_realChatRepo->onEvent(this, QStringLiteral("error"), [this](const QJsonValue& payload) {
        queueConnectionState(ConnectionStateUpdate{kErrorConnection});
        const auto message = readMessage(payload);
        if (message) {
            consolePrint(QStringLiteral("rejected from room, error: ") + jsonText(*message) + QStringLiteral(", event: ") +
                         jsonText(payload));
        } else {
            consolePrint(QStringLiteral("error event without a readable message: ") + jsonText(payload));
        }
        add(InitChatReject{message.value_or(unreadableRefusal())});
        // The variant decides from error_code whether the socket is given up as well. The refusal
        // has been added by then, so it does not depend on the service still running.
        if (m_variant.leavesSocketOnError(payload.toObject().value(QStringLiteral("error_code"))))
            m_serviceManager->stopService(onMeetingSocket());
    }, isMeeting);
    // Without a room map there is nothing to wait for, so the event is logged and dropped and the
    // entry stays as it was.
    m_realChatRepo->onEvent(this, QStringLiteral("room-wait"), [this](const QJsonValue& payload) {
        const QJsonValue room = payload.toObject().value(QStringLiteral("room"));
        if (!room.isObject()) {
            consolePrint(QStringLiteral("room-wait without a room: ") + jsonText(payload));
            return;
        }
        add(InitChatWait{RoomModel::fromJson(room.toObject())});
    }, isMeeting);
    // Differs from "error" in its effect: the refusal is added, but the connection state is left
    // alone and the service is not stopped here, whatever the payload says.
    m_realChatRepo->onEvent(this, QStringLiteral("rejected"), [this](const QJsonValue& payload) {
        const auto message = readMessage(payload);
        if (message) {
            consolePrint(QStringLiteral("rejected from room, error: ") + jsonText(*message) + QStringLiteral(", event: ") +
                         jsonText(payload));
        } else {
            consolePrint(QStringLiteral("rejected without a readable message: ") + jsonText(payload));
        }
        add(InitChatReject{message.value_or(unreadableRefusal())});
    }, isMeeting);
    // The caller's action is moved into the listener and stays there, because "started" can arrive
    // again on the same entry. Whether it runs again is decided in onStarted.
    m_realChatRepo->onEvent(
        this, QStringLiteral("started"),
        [this, action = std::move(action)](const QJsonValue& payload) { onStarted(payload, action); }, isMeeting);
}

// Builds the callbacks handed to connect. Each one checks the QPointer before it touches the bloc,
// queues the new connection state where it has one, and leaves further steps to
// applyConnectionReaction with the variant's settings. A callback added here needs the same check
// first, since the captured this may dangle.
ChatSocketCallbacks ChatBloc::statusCallbacks()
{
    // The socket owner keeps these for the life of the socket; the controller may be gone by then.
    QPointer<QObject> alive(this);
    ChatSocketCallbacks c;
    // A general socket error changes the shown state only; no media or reconnect step follows from
    // it.
    c.onError = [this, alive](const QJsonValue& error) {
        if (!alive)
            return;
        consolePrint(QStringLiteral("error: ") + jsonText(error));
        queueConnectionState(ConnectionStateUpdate{kErrorConnection});
    };
    // Being connected is not yet being in the room: the lists and the own user come with
    // "started", so only the state changes here.
    c.onConnect = [this, alive](const QJsonValue&) {
        if (!alive)
            return;
        consoleDebug(QStringLiteral("connected"));
        queueConnectionState(ConnectionStateUpdate{kConnected});
    };
    // The state is queued before the reaction runs, so a reconnect started by the reaction comes
    // after the error has been recorded.
    c.onConnectError = [this, alive](const QJsonValue& error) {
        if (!alive)
            return;
        consolePrint(QStringLiteral("connect error : ") + jsonText(error));
        queueConnectionState(ConnectionStateUpdate{kErrorConnection});
        applyConnectionReaction(m_variant.onConnectError);
    };
    // Shown as RECONNECTING for any attempt that is reported here; the payload is not looked at.
    c.onConnecting = [this, alive](const QJsonValue&) {
        if (!alive)
            return;
        queueConnectionState(ConnectionStateUpdate{QStringLiteral("RECONNECTING")});
    };
    c.onDisconnect = [this, alive](const QString& reason) {
        if (!alive)
            return;
        consolePrint(QStringLiteral("connect disconnect : ") + reason);
        queueConnectionState(ConnectionStateUpdate{QStringLiteral("DISCONNECTED")});
        applyConnectionReaction(m_variant.onDisconnect);
    };
    // Gives the same state as onConnect and then adds the variant's reaction, which is where media
    // and devices are picked up again after a break.
    c.onReconnect = [this, alive](const QJsonValue&) {
        if (!alive)
            return;
        queueConnectionState(ConnectionStateUpdate{kConnected});
        applyConnectionReaction(m_variant.onReconnect);
    };
    // Variants without this flag leave the callback as ChatSocketCallbacks creates it, so a failed
    // reconnect then has no handling from this bloc.
    if (m_variant.hasReconnectFailedCallback) {
        c.onReconnectFailed = [this, alive](const QJsonValue&) {
            if (!alive)
                return;
            consolePrint(QStringLiteral("failed to reconnect"));
            // Once reconnecting has failed, the own turn is dropped and the microphone disabled
            // without asking mediaRoomHolds, unlike in applyConnectionReaction. The media rejoin
            // is tried next, and the sockets are told to reconnect last.
            ownIdCleanUp();
            if (roomClientRepository)
                roomClientRepository->disableMic();
            rejoinMediaIfLost();
            m_realChatRepo->reconnect();
        };
    }
    return c;
}

// Turns a variant's set of switches into steps. The steps run in a fixed order: own speaker,
// microphone, media rejoin, devices, sockets, ureconnect. The first two are held back while the
// media room holds; the later ones do not depend on that.
void ChatBloc::applyConnectionReaction(const RoomVariant::ConnectionReaction& reaction)
{
    // A media room that still holds is not left for the chat's trouble: a speaker stays heard, a
    // listener keeps hearing, and the lists of the chat's return decide whether the turn is kept.
    const bool mediaHolds = mediaRoomHolds();
    // mediaHolds was read once above, so the speaker and the microphone are treated alike even if
    // the media room changes while these steps run.
    if (reaction.dropOwnSpeaker && !mediaHolds)
        ownIdCleanUp();
    if (reaction.disableMic && !mediaHolds && roomClientRepository)
        roomClientRepository->disableMic();
    // A rejoin subscribes to the devices itself.
    const bool rejoined = reaction.rejoinMedia && rejoinMediaIfLost();
    // rejoined is false both when no rejoin was asked for and when rejoinMediaIfLost reports none.
    // In either case the devices still need their subscription, provided a media client exists.
    if (reaction.resubscribeMediaDevices && !rejoined && roomClientRepository)
        roomClientRepository->subscribeMediaDevices();
    if (reaction.reconnectSockets)
        m_realChatRepo->reconnect();
    if (reaction.sendUReconnect)
        m_serviceManager->ureconnect();
}

// Takes the own user out of the speaking turn. With speakerQueue [7, 9, 7] and own id 7 the queue
// becomes [9]. The early return covers a missing own user and one who is not speaking, so the
// media client is told only about a real change. The waiting queue for the microphone is not
// touched.
void ChatBloc::ownIdCleanUp()
{
    const auto own = ownUser();
    if (!own || !speakerQueue.contains(own->id))
        return;
    speakerQueue.removeAll(own->id);
    // The id leaves the muted list too, which keeps mutedSpeakers within speakerQueue, the same
    // rule onStarted applies when it fills both.
    mutedSpeakers.removeAll(own->id);
    // Runs after the removal, so the media client receives the shortened queue.
    if (roomClientRepository)
        roomClientRepository->syncSpeakerQueue(speakerQueue);
}

// --- "started" ---

void ChatBloc::onStarted(const QJsonValue& payload, const std::function<void(const QJsonValue&)>& action)
{
    // Nothing of the bloc or the session is changed until the answer is decoded and names an own
    // user. A failed answer therefore leaves the previous room state whole and ends in the refusal
    // below.
    const Result<EnterModel> decoded = EnterModel::fromJson(payload);
    if (decoded.isFailure() || !decoded.value().user) {
        consolePrint(QStringLiteral("started: unreadable entry answer: ") +
                     (decoded.isFailure() ? decoded.error() : QStringLiteral("no own user")));
        // An entry still waiting for this answer ends as a refusal: the user is told and the
        // entry closes the socket.
        add(InitChatReject{QJsonObject{{QStringLiteral("msg_ar"), QStringLiteral("تعذر قراءة رد الغرفة على الدخول")},
                                       {QStringLiteral("msg_en"), QStringLiteral("The room's answer to the entry could not be read")}}});
        return;
    }
    const EnterModel& answer = decoded.value();
    // The answer is kept as decoded. The member filled in below goes into a copy of the user and
    // so does not appear in this model.
    m_publicEnterModel = answer;

    // The user's own member record wins; the one at the top level of the answer is used only when
    // the user came without it.
    RemoteUser own = *answer.user;
    if (!own.member)
        own.member = answer.member;
    // A new object replaces the old one on every "started". Code that still holds the earlier
    // pointer keeps the earlier values, so the own user should be read again through ownUser.
    ownUserSlot() = std::make_shared<RemoteUser>(own);
    RoomSession& session = RoomSession::instance();
    if (m_variant.isMeeting()) {
        // The public room stays the current room until the meeting window makes the meeting's
        // record current; the meeting keeps its own record beside it.
        session.setIsMeeting(true);
        session.setMeetingRoomModel(answer.room);
    } else {
        // The public room's record is written through shownRoom, as in the started_chat_service
        // handler, so both ways of entering store the room in the same form.
        session.publicRoomRecord() = chat_bloc::shownRoom(answer.room);
    }

    // The entry effect, the music link and the cameras are read from the raw payload and not from
    // the decoded model.
    const QJsonObject map = payload.toObject();
    _enqueueProfileEntryEffect(map.value(QStringLiteral("profile_entry_effect")), answer.room.id, true);

    // The user and room contexts are set before the join events below, so that those are logged
    // with this entry's user and room and not with the previous one's.
    ServerLog::setUserContext(own.id, own.username);
    ServerLog::setRoomContext(answer.room.id, answer.room.name, m_variant.isMeeting());
    // Needed for the log alone: it tells whether the server's member list already contains the
    // person who just entered. A missing own user does not stop the entry.
    bool selfInUsers = false;
    for (const auto& u : answer.users)
        selfInUsers = selfInUsers || u.id == own.id;
    // The counts come from the answer because the bloc's own lists are replaced only further down.
    // An insert overwrites a key that is already in the map, so the answer's numbers win.
    QVariantMap joinData = _desktopRoomState();
    joinData.insert(QStringLiteral("usersCount"), answer.users.size());
    joinData.insert(QStringLiteral("speakersCount"), answer.speakers.size());
    joinData.insert(QStringLiteral("micQueueCount"), answer.micQueue.size());
    joinData.insert(QStringLiteral("mutedSpeakersCount"), answer.mutedSpeakers.size());
    joinData.insert(QStringLiteral("selfInStartedUsers"), selfInUsers);
    ServerLog::desktopEvent(m_variant.logArea + QStringLiteral("-join-started"), joinData, m_variant.logArea);
    ServerLog::event(m_variant.isMeeting() ? QStringLiteral("meeting-started") : QStringLiteral("room-started"),
                     QStringLiteral("room"),
                     {{QStringLiteral("usersCount"), answer.users.size()},
                      {QStringLiteral("speakersCount"), answer.speakers.size()}});

    // The lists are replaced whole and not merged, so after a reconnection members or speakers
    // that are gone on the server vanish here too.
    joinedMembers() = answer.users;
    waitingUsers = answer.waitingUsers;
    speakerQueue = answer.speakers;
    micQueue = answer.micQueue;
    mutedList = answer.mutedList;
    // Only ids that are also speaking are kept, which needs speakerQueue to be assigned first.
    // With speakers [a, b] and muted speakers [b, c] the result is [b].
    mutedSpeakers.clear();
    for (const auto& id : answer.mutedSpeakers) {
        if (speakerQueue.contains(id))
            mutedSpeakers.append(id);
    }
    getColor();
    queueConnectionState(ConnectionStateUpdate{kConnected});
    // Added after the lists are in place, so whatever handles the start finds the bloc's own
    // fields already filled from this answer.
    add(InitChatStart{answer});

    applySharedVideo(payload);
    // Music and cameras each have their own try block. A failure in one is logged and the rest of
    // the entry goes on; without this, an exception would skip the entry action and the
    // registration of the room's listeners.
    try {
        const QJsonValue music = map.value(QStringLiteral("musicLink"));
        const QJsonValue link = music.toObject().value(QStringLiteral("link"));
        // Music counts as present only with a map and a link that is text and not empty. In every
        // other case the music cubit is not called, so this step does not clear anything.
        if (music.isObject() && link.isString() && !link.toString().isEmpty()) {
            const QJsonObject m = music.toObject();
            m_services.music->setMusicLink(link.toString(), json::readString(m, QStringLiteral("userId")),
                                           json::readBool(m, QStringLiteral("paused")),
                                           json::readInt64(m, QStringLiteral("startTime")),
                                           json::readInt64(m, QStringLiteral("pausePosition")), m_variant.isMeeting(),
                                           MusicLinkCubit::musicPlaybackModeFromCode(m.value(QStringLiteral("playbackMode"))));
            consoleDebug(QStringLiteral("[MUSIC-SYNC] musicLink found in started event, syncing player"));
        }
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("Error processing musicLink from started event: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        consolePrint(QStringLiteral("Error processing musicLink from started event: unknown error"));
    }
    // A meeting sets both lists on every "started", even to empty. A public room passes on the
    // broadcasting list only when it has entries, and does not read pausedCameras at this point.
    try {
        const QJsonValue cameras = map.value(QStringLiteral("cameraUsers"));
        if (m_variant.isMeeting()) {
            // The meeting takes both of its lists as given: what is not a list is an empty one.
            const QJsonValue paused = map.value(QStringLiteral("pausedCameras"));
            m_services.cameras->setBroadcastingCameras(cameras.isArray() ? jsonIdList(cameras) : QStringList(), true);
            m_services.cameras->setPausedCameras(paused.isArray() ? jsonIdList(paused) : QStringList(), true);
        } else if (cameras.isArray() && !cameras.toArray().isEmpty()) {
            m_services.cameras->setBroadcastingCameras(jsonIdList(cameras), false);
        }
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("Error processing cameraUsers from started event: ") + QString::fromUtf8(e.what()));
        // An exception may have come after the first of the two lists was set, so a meeting
        // empties both and does not keep a half-updated pair.
        if (m_variant.isMeeting())
            clearMeetingCameraLists();
    } catch (...) {
        consolePrint(QStringLiteral("Error processing cameraUsers from started event: unknown error"));
        if (m_variant.isMeeting())
            clearMeetingCameraLists();
    }

    // The meeting's caller opens its window once per entry; a later "started" on the same entry
    // (after a reconnection) only refreshes the state above.
    const bool actionDue = !(m_variant.startedCallbackOncePerEntry && m_startedActionGeneration == m_roomGeneration);
    // Example with the once-per-entry flag set: entry 4 receives "started", the action runs and 4
    // is stored; a second "started" in entry 4 finds 4 == 4 and skips it; the next
    // serviceConnectRaw makes the number 5 and the action is due again. Without the flag it is due
    // each time.
    if (action && actionDue) {
        // Stored before the call, so an action that throws still counts as run and is not repeated
        // by a later "started" of the same entry.
        m_startedActionGeneration = m_roomGeneration;
        try {
            action(payload);
        } catch (const std::exception& e) {
            consolePrint(QStringLiteral("error in the room entry action: ") + QString::fromUtf8(e.what()));
        }
    }
    // The room's id and mainChat serve as event names and are known only from the answer, which is
    // why these listeners are registered here and not in serviceConnectRaw.
    registerRoomListeners(answer.room);
    // A listener of a voice room does not touch the keyboard: the screen stays on until the leave.
    screenSaver().inhibit();
}

// Called from inside the catch blocks of onStarted, so it catches a further exception itself; one
// that escaped from here would end onStarted before the listeners are registered.
void ChatBloc::clearMeetingCameraLists()
{
    try {
        m_services.cameras->setBroadcastingCameras({}, true);
        m_services.cameras->setPausedCameras({}, true);
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("clearing the meeting's camera lists failed: ") + QString::fromUtf8(e.what()));
    }
}

// Shared by onStarted and the "youtube-link-shared" listener. A payload without a video returns
// early and leaves the current link as it is, and exceptions end in the log so that the caller can
// go on.
void ChatBloc::applySharedVideo(const QJsonValue& payload)
{
    try {
        // The finder also gets the repository's current event frame. Both callers reach this line
        // directly from an event handler; a call put off until later would read whatever frame is
        // current at that time.
        std::optional<QJsonObject> video = shared_video::find(payload, m_realChatRepo->currentEventFrame());
        if (!video)
            return;
        // A missing flag is filled in as false, while a flag that was sent keeps its value.
        if (!video->contains(QStringLiteral("isAudioOnly")))
            video->insert(QStringLiteral("isAudioOnly"), false);
        const QString link = json::readString(*video, QStringLiteral("link"));
        const bool audioOnly = json::readBool(*video, QStringLiteral("isAudioOnly"));
        consoleDebug(QStringLiteral("[DESKTOP][STARTED] youtube-link found: ") + link + QStringLiteral(", isAudioOnly: ") +
                     (audioOnly ? QStringLiteral("true") : QStringLiteral("false")));
        const QJsonValue startedAt = video->value(QStringLiteral("startedAt"));
        const QJsonValue pausePosition = video->value(QStringLiteral("pausePosition"));
        // startedAt is passed only as a whole number: 1700000000000 goes through, 12.5 or a text
        // becomes nullopt. pausePosition may have a fraction, so any number is accepted and only
        // another type becomes nullopt.
        m_youtubeLinkCubit->setYoutubeLink(
            link, json::readString(*video, QStringLiteral("userId")), json::readBool(*video, QStringLiteral("paused")),
            m_variant.isMeeting(), audioOnly, isIntegral(startedAt) ? std::optional<qint64>(qint64(startedAt.toDouble())) : std::nullopt,
            pausePosition.isDouble() ? std::optional<double>(pausePosition.toDouble()) : std::nullopt);
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("Error processing YouTube link from started event: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        consolePrint(QStringLiteral("Error processing YouTube link from started event: unknown error"));
    }
}

// --- room listeners ---

void ChatBloc::registerRoomListeners(const RoomModel& room)
{
    // The variant lists what this room listens to; the handlers are shared by every variant, so the
    // list only picks among them.
    const QHash<QString, ChatEventHandler> handlers = roomEventHandlers(room);
    // The names come from the variant and the room, so a name without a handler is possible. It is
    // logged and skipped, and the remaining names are still registered.
    for (const QString& name : m_variant.subscriptions(room)) {
        // An empty name would listen to every event of the socket.
        if (name.isEmpty()) {
            consolePrint(QStringLiteral("room listener without an event name skipped"));
            continue;
        }
        const auto handler = handlers.constFind(name);
        if (handler == handlers.cend()) {
            consolePrint(QStringLiteral("no handler for the room event ") + name);
            continue;
        }
        m_realChatRepo->onEvent(this, name, *handler, m_variant.socketIsMeeting);
    }
}

// Builds the table of event names and handlers for one room; nothing is subscribed until
// registerRoomListeners picks from it. Two keys, the room's id and mainChat, differ from room to
// room, so the table is built anew for each. An insert with an existing key replaces the earlier
// handler, so the names must stay distinct.
QHash<QString, ChatEventHandler> ChatBloc::roomEventHandlers(const RoomModel& room)
{
    QHash<QString, ChatEventHandler> handlers;
    // A function and not a stored bool, so the handlers ask for the socket at the moment their
    // event arrives.
    auto isMeeting = [this] { return onMeetingSocket(); };

    // The server's text is taken over as the connection state unchanged; a value that is not text
    // is ignored.
    handlers.insert(QStringLiteral("state"), [this](const QJsonValue& payload) {
        const QJsonValue state = payload.toObject().value(QStringLiteral("state"));
        if (state.isString())
            queueConnectionState(ConnectionStateUpdate{state.toString()});
    });
    // Stops the service for the socket in use and then reports the whole payload as JSON text,
    // since no field of it is relied on.
    handlers.insert(QStringLiteral("error_chat_service"), [this, isMeeting](const QJsonValue& payload) {
        consolePrint(QStringLiteral("error: ") + jsonText(payload));
        m_serviceManager->stopService(isMeeting());
        add(InitChatError{jsonText(payload)});
    });
    // A lighter counterpart of onStarted. An unreadable answer is only logged, with no refusal,
    // and an answer without an own user is accepted. The handler updates the room record and the
    // log contexts and adds InitChatStart, but does not itself replace the bloc's lists or
    // register listeners.
    handlers.insert(QStringLiteral("started_chat_service"), [this](const QJsonValue& payload) {
        const Result<EnterModel> decoded = EnterModel::fromJson(payload);
        if (decoded.isFailure()) {
            consolePrint(QStringLiteral("started_chat_service: unreadable entry answer: ") + decoded.error());
            return;
        }
        const EnterModel& answer = decoded.value();
        RoomSession::instance().publicRoomRecord() = chat_bloc::shownRoom(answer.room);
        _enqueueProfileEntryEffect(payload.toObject().value(QStringLiteral("profile_entry_effect")), answer.room.id, true);
        const QString ownId = answer.user ? answer.user->id : QString();
        if (answer.user)
            ServerLog::setUserContext(answer.user->id, answer.user->username);
        ServerLog::setRoomContext(answer.room.id, answer.room.name, m_variant.isMeeting());
        bool selfInUsers = false;
        // Without an own user ownId is empty. The check keeps an empty id from matching a member
        // whose id is empty as well.
        for (const auto& u : answer.users)
            selfInUsers = selfInUsers || (!ownId.isEmpty() && u.id == ownId);
        QVariantMap data = _desktopRoomState();
        data.insert(QStringLiteral("usersCount"), answer.users.size());
        data.insert(QStringLiteral("speakersCount"), answer.speakers.size());
        data.insert(QStringLiteral("micQueueCount"), answer.micQueue.size());
        data.insert(QStringLiteral("selfInStartedUsers"), selfInUsers);
        ServerLog::desktopEvent(QStringLiteral("desktop-room-join-started-service"), data, QStringLiteral("desktop-room"));
        ServerLog::event(QStringLiteral("room-started-service"), QStringLiteral("room"),
                         {{QStringLiteral("usersCount"), answer.users.size()},
                          {QStringLiteral("speakersCount"), answer.speakers.size()}});
        add(InitChatStart{answer});
    });
    handlers.insert(QStringLiteral("room-wait_chat_service"), [this](const QJsonValue& payload) {
        const QJsonValue r = payload.toObject().value(QStringLiteral("room"));
        if (r.isObject())
            add(InitChatWait{RoomModel::fromJson(r.toObject())});
    });
    handlers.insert(QStringLiteral("rejected_chat_service"), [this, isMeeting](const QJsonValue& payload) {
        const auto message = readMessage(payload);
        // An unreadable message ends the handler here, so neither the refusal nor the stop below
        // happens. The "rejected" listener uses the fallback text in that case.
        if (!message)
            return;
        consolePrint(QStringLiteral("chat rejected from room, error: ") + jsonText(*message) +
                     QStringLiteral(", event: ") + jsonText(payload));
        add(InitChatReject{*message});
        // A missing or unreadable error_code falls back to -1, which cannot equal 3, so the
        // service keeps running then.
        if (json::toInt(payload.toObject().value(QStringLiteral("error_code")), -1) == 3)
            m_serviceManager->stopService(isMeeting());
    });
    // The room's id is itself an event name: the server addresses the room's own messages to it,
    // and they are passed on only as maps.
    handlers.insert(room.id, [this](const QJsonValue& payload) {
        if (payload.isObject())
            roomCallBackHandler(payload.toObject());
    });
    // The queued count matters as much as the state. If the room is CONNECTED but an
    // ERROR_CONNECTION update is still waiting, comparing the state alone would skip the update
    // and the room would end in the error state; queuing CONNECTED behind it puts that right.
    handlers.insert(room.mainChat, [this](const QJsonValue& payload) {
        // Every message says the link is up; a room already connected, with no other change on
        // its way, has nothing to queue.
        if (connectionState != kConnected || m_connectionUpdatesQueued > 0)
            queueConnectionState(ConnectionStateUpdate{kConnected});
        mainChatCallBackHandler(payload);
    });
    handlers.insert(QStringLiteral("knock-room"), [this](const QJsonValue& payload) {
        knockRoomCallBackListener(payload);
        consolePrint(QStringLiteral("knock-room: ") + jsonText(payload));
    });
    handlers.insert(QStringLiteral("broadcast-msg"), [this](const QJsonValue& payload) {
        broadCastCallBackHandler(payload);
        consolePrint(QStringLiteral("broadcast-msg: ") + jsonText(payload));
    });
    handlers.insert(QStringLiteral("new-private-msg"), [this](const QJsonValue& payload) {
        // Without a chat and its key the message belongs nowhere: no chat, tab or sound for it.
        const QJsonValue chatValue = payload.toObject().value(QStringLiteral("chat"));
        const QJsonValue chatKey = chatValue.toObject().value(QStringLiteral("key"));
        if (!payload.isObject() || !chatValue.isObject() || !chatKey.isString() || chatKey.toString().isEmpty()) {
            consolePrint(QStringLiteral("new-private-msg dropped: no chat key"));
            return;
        }
        const PrivateMsgModel msg = PrivateMsgModel::fromJsonValue(payload);
        // The read mark carries the public user's token in both rooms, with this room's request id.
        const auto reader = m_variant.isMeeting() ? MainUserSession::instance().user : ownUser();
        // Without a reader the token is empty, and the message is still handled and announced.
        // Only a missing chat key, checked above, drops it.
        const ReadUserPrivateMessageModel read{reader ? reader->token : QString(), requestRoomId(), msg.chat.key};
        newPrivateMsgHandler(msg, read);
        add(GotNewChat{msg});
    });
    handlers.insert(QStringLiteral("audio-file"), [this](const QJsonValue& payload) { onAudioFile(payload); });
    // Here the media session is closed outright, without asking mediaRoomHolds as
    // applyConnectionReaction does for a socket error.
    handlers.insert(QStringLiteral("connectionError"), [this](const QJsonValue&) {
        queueConnectionState(ConnectionStateUpdate{kErrorConnection});
        // The media session ends here; the client joins again once the chat is connected.
        if (roomClientRepository)
            roomClientRepository->close();
    });
    // A server order, so the microphone goes off whether or not the media room holds. The own id
    // stays in speakerQueue until a list from the server removes it.
    handlers.insert(QStringLiteral("mic-off"), [this](const QJsonValue&) {
        if (roomClientRepository)
            roomClientRepository->disableMic();
    });
    handlers.insert(QStringLiteral("new-private-chat"), [](const QJsonValue& payload) {
        consolePrint(QStringLiteral("new-private-chat: ") + jsonText(payload));
        PrivateChatModel::fromJsonValue(payload);
    });
    handlers.insert(QStringLiteral("alert-msg"), [this](const QJsonValue& payload) {
        showServerAlert(payload);
        consolePrint(QStringLiteral("alert-msg: ") + jsonText(payload));
    });
    handlers.insert(QStringLiteral("new-alert"), [this](const QJsonValue& payload) {
        showServerAlert(payload);
        consolePrint(QStringLiteral("new-alert: ") + jsonText(payload));
    });
    // The event carries a bare array, which is wrapped under the key the bloc event uses:
    // ["5","8"] becomes {"mic-queue": ["5","8"]}. An empty array passes too and stands for an
    // empty queue.
    handlers.insert(QStringLiteral("mic-queue-update"), [this](const QJsonValue& payload) {
        if (payload.isArray())
            add(UpdateMicQueue{QJsonObject{{QStringLiteral("mic-queue"), payload}}});
    });
    // Wrapped like the microphone queue, under "speaker-queue". The speaker-force-removed handler
    // builds the same shape, so both changes take one path through UpdateSpeakerQueue.
    handlers.insert(QStringLiteral("update-speakers"), [this](const QJsonValue& payload) {
        if (payload.isArray())
            add(UpdateSpeakerQueue{QJsonObject{{QStringLiteral("speaker-queue"), payload}}});
    });
    handlers.insert(QStringLiteral("muted-list"), [this](const QJsonValue& payload) {
        if (payload.isObject())
            add(UpdateMutedList{payload});
    });
    handlers.insert(QStringLiteral("speaker-time-update"), [this](const QJsonValue& payload) {
        if (payload.isObject())
            add(UpdateSpeakerTime{payload.toObject()});
    });
    // Takes the same path as the video found in "started", so a link shared later and one met on
    // entry are read by the same rules.
    handlers.insert(QStringLiteral("youtube-link-shared"), [this](const QJsonValue& payload) {
        consoleDebug(QStringLiteral("got youtube link #1"));
        applySharedVideo(payload);
    });
    // The payload itself is the user id and is put under "userId" as it came, with no check of its
    // type.
    handlers.insert(QStringLiteral("speaker-ended"), [this](const QJsonValue& payload) {
        add(UpdateSpeakerTimeEnded{QJsonObject{{QStringLiteral("userId"), payload}}});
    });
    handlers.insert(QStringLiteral("room-state"), [](const QJsonValue& payload) {
        consoleDebug(QStringLiteral("room state changed: ") + jsonText(payload));
    });
    handlers.insert(QStringLiteral("room-update"), [this](const QJsonValue& payload) {
        consoleDebug(QStringLiteral("room updated: ") + jsonText(payload));
        if (payload.isObject())
            add(RoomModelUpdate{RoomModel::fromJson(payload.toObject())});
    });
    // An empty array is still a list and is passed on, which lets the server report that nobody is
    // muted. A missing or malformed list changes nothing.
    handlers.insert(QStringLiteral("speaker-muted"), [this](const QJsonValue& payload) {
        const QJsonValue list = payload.toObject().value(QStringLiteral("mutedSpeakers"));
        if (list.isArray())
            add(UpdateMutedSpeakersList{jsonIdList(list)});
    });
    handlers.insert(QStringLiteral("new-toast"), [this](const QJsonValue& payload) {
        consolePrint(QStringLiteral("new-toast: ") + jsonText(payload));
        if (payload.isObject())
            add(NewToast{json::toString(payload.toObject().value(QStringLiteral("msg_ar")))});
    });
    // Without a private chat bloc there is no place to delete from, so the event is dropped.
    handlers.insert(QStringLiteral("delete-private-msg"), [this](const QJsonValue& payload) {
        if (m_privateChatBloc)
            m_privateChatBloc->add(DeletePrivateMessage{payload});
    });
    handlers.insert(QStringLiteral("invited_to_meeting"), [this](const QJsonValue&) {
        m_services.ui->inviteMeetingDialog(QStringLiteral("غرفة الاجتماعات الخاصة"), background1Color, fontColor);
    });
    // The two lists are independent: a payload with only pausedCameras leaves the broadcasting
    // list as it is. An empty array counts as a list here and is passed on, unlike in a public
    // room's "started".
    handlers.insert(QStringLiteral("camera-users-update"), [this](const QJsonValue& payload) {
        const QJsonObject o = payload.toObject();
        if (o.value(QStringLiteral("cameraUsers")).isArray())
            m_services.cameras->setBroadcastingCameras(jsonIdList(o.value(QStringLiteral("cameraUsers"))), false);
        if (o.value(QStringLiteral("pausedCameras")).isArray())
            m_services.cameras->setPausedCameras(jsonIdList(o.value(QStringLiteral("pausedCameras"))), false);
    });
    handlers.insert(QStringLiteral("camera-view-request"), [this](const QJsonValue& payload) { onCameraViewRequest(payload); });
    handlers.insert(QStringLiteral("camera-view-response"), [this](const QJsonValue& payload) { onCameraViewResponse(payload); });
    handlers.insert(QStringLiteral("vote:started"), [this](const QJsonValue& payload) { onVoteStarted(payload); });
    // Results that are missing or null are not passed on, so the votes service keeps what it has.
    handlers.insert(QStringLiteral("vote:results"), [this](const QJsonValue& payload) {
        const QJsonObject o = payload.toObject();
        if (payload.isObject() && o.contains(QStringLiteral("results")) && !json::isNullish(o.value(QStringLiteral("results"))))
            m_services.votes->updateFromEvent(o);
    });
    handlers.insert(QStringLiteral("speaker-force-removed"), [this](const QJsonValue& payload) {
        // Every entry of the removed speaker goes, as the server took the turn away.
        const QString removed = json::toString(payload.toObject().value(QStringLiteral("userId")));
        if (removed.isEmpty())
            return;
        // Works on a copy and sends the shortened list as an event, so speakerQueue itself is not
        // changed in this handler. With [4, 9, 4] and removed id 4 the event carries [9].
        QStringList speakers = speakerQueue;
        speakers.removeAll(removed);
        add(UpdateSpeakerQueue{QJsonObject{{QStringLiteral("speaker-queue"), QJsonArray::fromStringList(speakers)}}});
    });
    return handlers;
}

// Picks the text by the current language. If that language's text is missing there is no fallback
// to the other one, and no alert is shown.
void ChatBloc::showServerAlert(const QJsonValue& payload)
{
    const QJsonValue text = payload.toObject().value(arabic() ? QStringLiteral("msg_ar") : QStringLiteral("msg_en"));
    if (!text.isString())
        return;
    // The button callback has to close an alert that exists only after customAlert has returned,
    // so it reaches it through a shared holder filled afterwards. The QPointers turn null when the
    // alert or the page cubit is destroyed, and the callback does not capture the bloc, so it can
    // outlive it.
    auto holder = std::make_shared<QPointer<CustomAlert>>();
    QPointer<CurrentPageCubit> page(m_currentPageCubit.get());
    CustomAlert* alert = customAlert(display_text::body(text.toString()), background1Color, fontColor, [holder, page] {
        if (*holder)
            emit(*holder)->closeRequested();
        if (page)
            page->setNewPage(0);
    });
    *holder = alert;
    // Shown after the holder has been filled, so that a press on the button finds the alert to
    // close.
    alert->show();
}

// Decides which sound, if any, announces a speaker. The checks run in order: a public room stays
// silent under an active meeting window, a muted speaker plays nothing, a usable fileUrl is
// played, and otherwise the default sound follows if the variant wants it. A custom sound that
// fails also ends in the default one.
void ChatBloc::onAudioFile(const QJsonValue& payload)
{
    const RoomSession& session = RoomSession::instance();
    if (!m_variant.isMeeting() && session.meetingUiActive) {
        consolePrint(QStringLiteral("skip public-room audio-file while meeting UI is active"));
        return;
    }
    try {
        const QJsonValue fileUrl = payload.toObject().value(QStringLiteral("fileUrl"));
        consoleDebug(QStringLiteral("received audio: ") + jsonText(fileUrl));
        // Without a speaker cubit the sound counts as not muted.
        const bool muted = m_speakerCubit && m_speakerCubit->isMuted();
        // Logged before the muted check, so an event that is then skipped still leaves a trace of
        // its arrival.
        ServerLog::event(QStringLiteral("[mic] room-mic-audio-event-received"), QStringLiteral("mic"),
                         {{QStringLiteral("data"), payload.isObject() ? QVariant(payload.toObject().toVariantMap())
                                                                      : QVariant(jsonText(payload))},
                          {QStringLiteral("speakerMuted"), muted},
                          {QStringLiteral("meetingUiActive"), session.meetingUiActive}});
        if (muted) {
            ServerLog::warn(QStringLiteral("[mic] room-mic-audio-skipped-speaker-muted"), QStringLiteral("mic"));
            return;
        }
        // Has its own try because it is also called from the continuation below, which can run
        // after the surrounding try block has been left.
        auto playDefault = [this] {
            try {
                ServerLog::event(QStringLiteral("[mic] room-default-mic-audio-play-start"), QStringLiteral("mic"),
                                 {{QStringLiteral("talkSound"), talkSound}, {QStringLiteral("platform"), QStringLiteral("desktop")}});
                player().play(talkSound);
                ServerLog::event(QStringLiteral("[mic] room-default-mic-audio-play-success"), QStringLiteral("mic"),
                                 {{QStringLiteral("talkSound"), talkSound}});
            } catch (const std::exception& e) {
                consolePrint(QStringLiteral("error happened :") + QString::fromUtf8(e.what()));
            }
        };
        // An empty address and the text "none" both mean that there is no custom sound, and lead
        // on to the check of the variant's default.
        const QString url = json::toString(fileUrl);
        if (payload.isObject() && !url.isEmpty() && url != QLatin1String("none")) {
            ServerLog::event(QStringLiteral("[mic] room-custom-mic-audio-play-start"), QStringLiteral("mic"),
                             {{QStringLiteral("fileUrl"), url}});
            // The bloc is given as the context of the continuation, which ties the continuation to
            // the bloc's life and thread; playDefault captures this and depends on that.
            MorvexAudioPlayer::instance().playAudio(url).then(this, [url, playDefault](const Result<qint64>& played) {
                if (played.isSuccess()) {
                    ServerLog::event(QStringLiteral("[mic] room-custom-mic-audio-play-success"), QStringLiteral("mic"),
                                     {{QStringLiteral("fileUrl"), url}});
                    return;
                }
                ServerLog::warn(QStringLiteral("[mic] room-custom-mic-audio-play-failed-fallback"), QStringLiteral("mic"),
                                {{QStringLiteral("fileUrl"), url}, {QStringLiteral("error"), played.error()}});
                consolePrint(QStringLiteral("custom mic audio failed, falling back to default: ") + played.error());
                playDefault();
            });
            // The outcome belongs to the continuation from here on. Without this return the
            // default sound would start alongside the custom one.
            return;
        }
        // Some variants play nothing without a custom address; for them the missing address is
        // only logged.
        if (!m_variant.micSoundWithoutFileUrl) {
            ServerLog::warn(m_variant.micLogPrefix + QStringLiteral("mic-audio-missing-file-url"), QStringLiteral("mic"));
            return;
        }
        playDefault();
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("error happened :") + QString::fromUtf8(e.what()));
    }
}

void ChatBloc::onCameraViewRequest(const QJsonValue& payload)
{
    const QJsonObject o = payload.toObject();
    // A request without a requester could be neither answered nor cancelled, so it is ignored.
    if (!o.contains(QStringLiteral("requesterId")) || json::isNullish(o.value(QStringLiteral("requesterId"))))
        return;
    const QString requesterId = jsonText(o.value(QStringLiteral("requesterId")));
    const QJsonValue cancel = o.value(QStringLiteral("cancel"));
    // A cancellation counts as the boolean true or the exact text "true". Any other value, a
    // missing one included, lets the event go on as a new request.
    if ((cancel.isBool() && cancel.toBool()) || (cancel.isString() && cancel.toString() == QLatin1String("true"))) {
        m_services.cameras->removeViewerSilent(requesterId, false);
        return;
    }
    const QJsonValue nameValue = o.value(QStringLiteral("requesterName"));
    const QString name = json::isNullish(nameValue) ? QStringLiteral("User") : jsonText(nameValue);
    // The dialog is shown only while the camera service is registered for the public room.
    // Otherwise, also while it is registered for a meeting, the request is kept as pending.
    if (m_services.cameras->isRegistered() && !m_services.cameras->registeredIsMeeting())
        m_services.cameras->showRequestDialog(requesterId, name);
    else
        m_services.cameras->addPendingViewRequest(requesterId, name);
}

void ChatBloc::onCameraViewResponse(const QJsonValue& payload)
{
    const QJsonObject o = payload.toObject();
    const bool accepted = json::readBool(o, QStringLiteral("accepted"));
    const QJsonValue idValue = o.value(QStringLiteral("broadcasterId"));
    // The id stays optional until it is used: a missing one does not stop the answer and becomes
    // an empty text when the viewing starts.
    const std::optional<QString> broadcasterId =
        json::isNullish(idValue) ? std::nullopt : std::optional<QString>(jsonText(idValue));
    const QJsonValue nameValue = o.value(QStringLiteral("broadcasterName"));
    const QString name = json::isNullish(nameValue) ? QStringLiteral("User") : jsonText(nameValue);
    // An acceptance needs a producerId as well. With accepted true but no producerId the answer is
    // treated like a refusal, since there is no stream to consume.
    if (accepted && !json::isNullish(o.value(QStringLiteral("producerId")))) {
        m_services.cameras->setCameraViewRequestStatus(name, QStringLiteral("accepted"), false);
        // The "accepted" status stays visible for cameraAnswerMs, and only then is it cleared and
        // the viewing started. The name and id are captured by value because the payload's
        // reference does not last that long.
        runInRoomAfter(m_timings.cameraAnswerMs, [this, name, broadcasterId] {
            m_services.cameras->clearCameraViewRequestStatus(name, false);
            // Checked after the delay and not before, because the view may have closed or the
            // registration changed to a meeting in the meantime. The status has been cleared by
            // then in either case.
            if (m_services.ui->hasViewContext() && m_services.cameras->isRegistered() &&
                !m_services.cameras->registeredIsMeeting())
                m_services.cameras->startConsumingCamera(broadcasterId.value_or(QString()), name);
        });
        return;
    }
    // Unlike the accepted status, this one gets no timer here and stays until something else
    // clears it.
    m_services.cameras->setCameraViewRequestStatus(name, QStringLiteral("rejected"), false);
}

void ChatBloc::onVoteStarted(const QJsonValue& payload)
{
    // An event without content opens no vote. A missing id alone does not stop it: the vote then
    // starts with an empty id.
    if (payload.isUndefined() || payload.isNull())
        return;
    const QJsonObject o = payload.toObject();
    const QJsonValue idValue = o.value(QStringLiteral("id"));
    const QString voteId = json::isNullish(idValue) ? QString() : jsonText(idValue);
    // The votes service learns of the vote before the dialog opens, so the vote is already known
    // there when a choice is made.
    m_services.votes->startVote(voteId);
    m_services.ui->voteDialog(voteId, json::readString(o, QStringLiteral("question")),
                              json::readString(o, QStringLiteral("createdBy")), background1Color, background2Color,
                              fontColor, [this](const QString& choice) {
                                  // Runs when the user chooses, so the socket is looked up at that
                                  // moment and not when the vote began. The submission holds the
                                  // choice alone, without the vote's id.
                                  m_serviceManager->voteSubmit(QJsonObject{{QStringLiteral("choice"), choice}},
                                                               onMeetingSocket());
                              });
}
