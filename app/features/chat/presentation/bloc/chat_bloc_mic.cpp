// The speaker list, the microphone queue, the muted lists and the speaking time as the server
// announces them, the member order they give, and the own microphone kept in step with them
// through the room's media client.

#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/chat_bloc_support.h"

#include "core/constants/constants.h"
#include "core/diagnostics/server_log.h"
#include "core/functions/console.h"
#include "core/functions/json_read.h"
#include "core/localization/localization.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/controllers/volume_bloc.h"

#include <QtCore/QJsonArray>
#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QtCore/QTimer>

#include <algorithm>
#include <exception>

namespace {

// A missing user gives an empty id, so callers test for emptiness and never have to touch a null
// pointer.
QString idOf(const std::shared_ptr<RemoteUser>& user) { return user ? user->id : QString(); }

// An empty id is never a member. While the own user is unknown, every check made with its id is
// therefore false.
bool holds(const QStringList& list, const QString& id) { return !id.isEmpty() && list.contains(id); }

// The ids of a server list in their text form; entries without one are left out.
std::optional<QStringList> idList(const QJsonValue& value)
{
    // No value means "not a list", which differs from an empty list: the speaker handler ignores
    // the first but takes the second as nobody speaking.
    if (!value.isArray())
        return std::nullopt;
    QStringList ids;
    for (const QJsonValue& v : value.toArray()) {
        const QString id = json::toString(v);
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

// Why the turn was given back: the reason the media client knows, else that the voice did not
// reach the room.
QString micFailureKey(RoomClientRepository::MicStartFailure failure)
{
    using Failure = RoomClientRepository::MicStartFailure;
    // This key stays for None, the reason also used when there is no media client to ask, so the
    // user is always shown some message.
    QString key = QStringLiteral("MicTurnGivenBackUnheard");
    switch (failure) {
    case Failure::NoInputDevice:
        key = QStringLiteral("MicNoInputDevice");
        break;
    case Failure::DeviceBusy:
        key = QStringLiteral("MicDeviceBusy");
        break;
    case Failure::ServerUnreachable:
        key = QStringLiteral("MicServerUnreachable");
        break;
    case Failure::None:
        break;
    }
    return key;
}

} // namespace

void ChatBloc::requestMic()
{
    // The queues are left alone here; they change when the server announces its lists. The same
    // event is sent elsewhere for a user who already speaks or waits and is to come off the
    // microphone.
    const QString id = idOf(ownUser());
    if (id.isEmpty())
        return;
    m_realChatRepo->emitEvent(QStringLiteral("request-mic"), onMeetingSocket(),
                              QJsonObject{{QStringLiteral("userId"), id}});
}

void ChatBloc::reportMicPresence(bool active)
{
    // The presence belongs to the microphone of this controller's room.
    m_realChatRepo->emitEvent(QStringLiteral("mic-presence"), onMeetingSocket(),
                              QJsonObject{{QStringLiteral("active"), active}});
}

// ---- speaker list -------------------------------------------------------------------------------

void ChatBloc::onUpdateSpeakerQueue(const UpdateSpeakerQueue& event)
{
    // A missing or malformed list leaves the whole state as it was, while an empty array goes on
    // and clears the speakers.
    const auto incoming = idList(event.data.value(QStringLiteral("speaker-queue")));
    if (!incoming) {
        consolePrint(QStringLiteral("update-speakers ignored: the speaker list is not a list"));
        return;
    }
    const QString me = idOf(ownUser());
    // Without a turn there is no microphone start left to watch. An unknown own user also ends up
    // here, since an empty id is never held.
    if (!holds(*incoming, me))
        m_micStartupWatchdog->cancel();
    // Needs the old and the new list together, so it must run before the assignment below. Going
    // from [7, me] to [7] plays the sound; going from [7, me] to [me] does not.
    if (holds(speakerQueue, me) && !holds(*incoming, me))
        playSound(QStringLiteral("bump"));

    speakerQueue = *incoming;
    // Whoever speaks no longer waits, so an id is not kept in both lists.
    for (const QString& id : std::as_const(speakerQueue))
        micQueue.removeOne(id);
    if (speakerQueue.isEmpty())
        timeLeft = 0;
    // Keeps the muted list a subset of the speakers. It has to follow the assignment of the new
    // list, or it would filter against the old one.
    mutedSpeakers.removeIf([this](const QString& id) { return !speakerQueue.contains(id); });

    sortJoinedMembers();
    removeForVolume();
    checkFromYoutube();
    checkFromMusic();

    // The local copy keeps one client alive and the same for the whole handler, even if the member
    // is replaced meanwhile.
    const std::shared_ptr<RoomClientRepository> client = roomClientRepository;
    if (!m_variant.isMeeting() && RoomSession::instance().meetingUiActive) {
        // A meeting window is open: the user stays off the public microphone.
        if (holds(speakerQueue, me) || holds(micQueue, me)) {
            // The socket argument is false because this branch runs only in the public room. The
            // local lists drop the user at once instead of waiting for the server's answer.
            m_realChatRepo->emitEvent(QStringLiteral("request-mic"), false, QJsonObject{{QStringLiteral("userId"), me}});
            speakerQueue.removeAll(me);
            micQueue.removeAll(me);
            mutedSpeakers.removeAll(me);
            sortJoinedMembers();
            if (client)
                client->disableMic();
            if (isMicOpenFlag)
                add(ChangMicState{false});
        } else if (client && client->hasActiveMicProducer()) {
            // The user is in neither list but the client still produces sound, so only the local
            // microphone has to be closed and the server is not told.
            client->disableMic();
            if (isMicOpenFlag)
                add(ChangMicState{false});
        }
        if (client)
            client->syncSpeakerQueue(speakerQueue);
    } else if (client) {
        client->setOwnUserId(me);
        client->syncSpeakerQueue(speakerQueue);
        // A speaker's media state is ensured even with a camera on. For a listener without a
        // camera the call is made with false, plus whether anyone speaks at all.
        const bool isSpeaker = holds(speakerQueue, me);
        // A listener who shares a camera keeps its media connection as it is.
        if (isSpeaker || !client->isCameraProducing())
            client->ensureSpeakerMediaState(isSpeaker, !speakerQueue.isEmpty());
    }
    emitState(UpdateSpeakerQueueSuccess{});
}

void ChatBloc::onUpdateMutedSpeakersList(const UpdateMutedSpeakersList& event)
{
    // The announced list replaces the old one entirely, and ids that are not speaking are dropped
    // rather than kept for a later turn.
    mutedSpeakers.clear();
    for (const QString& id : event.userIds) {
        if (speakerQueue.contains(id))
            mutedSpeakers << id;
    }
    // A supervisor's mute of this user pauses the own producer on the media server; lifting it
    // resumes the producer.
    const QString me = idOf(ownUser());
    if (const std::shared_ptr<RoomClientRepository> client = roomClientRepository; client && holds(speakerQueue, me)) {
        // The producer is touched only where its paused state differs from the list, so receiving
        // the same list twice changes nothing.
        const bool muted = mutedSpeakers.contains(me);
        if (muted && !client->isMicPaused())
            client->muteMic();
        else if (!muted && client->isMicPaused())
            client->unmuteMic();
    }
    emitState(UpdateMutedSpeakersListSuccess{});
}

// ---- speaking time ----------------------------------------------------------------------------

QStringList ChatBloc::_speakerTimeUserIds(const QJsonValue& userId)
{
    // The field may be absent, a list or a single value; all become one list. A single "4" gives
    // ["4"], while null gives an empty list.
    if (userId.isUndefined() || userId.isNull())
        return {};
    // An array is final even when it is empty; it is not tried again as a single value.
    if (const auto ids = idList(userId))
        return *ids;
    const QString id = json::toString(userId);
    return id.isEmpty() ? QStringList() : QStringList{id};
}

void ChatBloc::onUpdateSpeakerTime(const UpdateSpeakerTime& event)
{
    const QStringList ids = _speakerTimeUserIds(event.data.value(QStringLiteral("userId")));
    if (ids.isEmpty())
        return;
    // An announced time takes its users out of the waiting queue, whether or not the speaker list
    // already names them.
    for (const QString& id : ids)
        micQueue.removeOne(id);

    const QString me = idOf(ownUser());
    const bool isMe = holds(ids, me);
    // The speaker list itself is not changed by a time announcement. This only separates a running
    // turn from one whose user is no longer listed.
    const bool anySpeaker = std::any_of(ids.cbegin(), ids.cend(), [this](const QString& id) { return speakerQueue.contains(id); });
    const QJsonValue time = event.data.value(QStringLiteral("timeLeft"));
    if (anySpeaker) {
        // Only the number 0 ends the time: 30, a missing value and the text "0" all count as not
        // over, and so may start the own microphone.
        const bool timeOver = time.isDouble() && time.toDouble() == 0;
        if (isMe && !timeOver)
            _ensureLocalMicForSpeakerTimer(me);
        else if (isMe && m_variant.ownTimeOverClosesVideo)
            m_serviceManager->shareYoutubeLink(QJsonObject{{QStringLiteral("link"), QString()}}, onMeetingSocket());
        // Any text is stored as -1, which keeps it apart from the 0 used when nobody speaks.
        timeLeft = time.isString() ? -1 : json::toInt(time);
    } else {
        // None of the named users is speaking. For others there is nothing to update; for the own
        // user, leftover time and mute are cleared.
        if (!isMe)
            return;
        timeLeft = 0;
        mutedSpeakers.removeAll(me);
    }
    sortJoinedMembers();
    emitState(UpdateSpeakerTimeSuccess{});
}

void ChatBloc::_ensureLocalMicForSpeakerTimer(const QString& id)
{
    // Reached on each time announcement of a running own turn, so it returns early once a producer
    // is active.
    const std::shared_ptr<RoomClientRepository> client = roomClientRepository;
    if (!client || client->hasActiveMicProducer())
        return;
    client->setOwnUserId(id);
    client->ensureSpeakerMediaState(true, !speakerQueue.isEmpty());

    // The checks below are kept by the watchdog and may run after this object is gone, so they
    // hold a guarded pointer instead of a bare this.
    QPointer<ChatBloc> self(this);
    // The room's generation at the start of the turn. If 3 is captured and the room has since
    // moved on to 4, the check is no longer current, even when the same user speaks again.
    const quint64 generation = m_roomGeneration;
    MicStartupWatchdog::Checks checks;
    checks.isCurrent = [self, generation, id] {
        return self && !self->isClosed() && self->roomGeneration() == generation && self->speakerQueue.contains(id);
    };
    // Asked of the room's client of the moment: a client that was closed, or none, is not heard
    // and starts nothing, so the turn goes back rather than being held in silence.
    checks.hasActiveProducer = [self] {
        const std::shared_ptr<RoomClientRepository> c = self ? self->roomClientRepository : nullptr;
        return c && !c->isClosed() && c->hasActiveMicProducer();
    };
    // A running join or a pending start counts as still starting, which sets a slow start apart
    // from a failed one.
    checks.isStarting = [self] {
        const std::shared_ptr<RoomClientRepository> c = self ? self->roomClientRepository : nullptr;
        return c && !c->isClosed() && (c->isJoinInProgress() || c->hasPendingMicStart());
    };
    checks.onFailure = [self, id] {
        if (!self)
            return;
        // The reason is read when the failure is reported, from the client held at that moment;
        // without a client the general message is used.
        const std::shared_ptr<RoomClientRepository> c = self->roomClientRepository;
        self->giveTurnBackUnheard(id, c ? c->micStartFailure() : RoomClientRepository::MicStartFailure::None);
    };
    m_micStartupWatchdog->setIntervalMs(m_timings.micWatchdogMs);
    m_micStartupWatchdog->start(std::move(checks));
}

void ChatBloc::giveTurnBackUnheard(const QString& id, RoomClientRepository::MicStartFailure failure)
{
    consolePrint(QStringLiteral("the microphone could not be heard, giving the turn back"));
    // The call can also come from a client that gave up its media room, when the watchdog may
    // still be running. Cancelling it keeps the same turn from being given back twice.
    m_micStartupWatchdog->cancel();
    m_realChatRepo->emitEvent(QStringLiteral("release-mic"), onMeetingSocket());
    // Taken out before the event below is handled: that handler compares with the current list, so
    // it finds no lost turn and plays no sound.
    speakerQueue.removeAll(id);
    micQueue.removeAll(id);
    mutedSpeakers.removeAll(id);
    if (speakerQueue.isEmpty())
        timeLeft = 0;
    // Sends the shortened list through the normal handler, which does the sorting, the volume,
    // video and music clean-up and the media client's update. With [5, me] the event carries [5].
    add(UpdateSpeakerQueue{QJsonObject{{QStringLiteral("speaker-queue"), QJsonArray::fromStringList(speakerQueue)}}});
    const Localization* loc = Localization::current();
    const QString key = micFailureKey(failure);
    // Without a loaded localization the bare key is shown.
    Constants::makeToast(loc ? loc->translate(key) : key);
}

void ChatBloc::onRoomClientChanged(RoomClientRepository* previous)
{
    // The old client may outlive the change; if it stayed connected, its giving up would cost the
    // user a turn held through the new client. The new client must already be stored in the member
    // when this is called.
    if (previous)
        QObject::disconnect(previous, &RoomClientRepository::mediaRoomGivenUp, this, nullptr);
    // The client stopped coming back to its media room: a speaker would hold the turn unheard.
    connect(roomClientRepository.get(), &RoomClientRepository::mediaRoomGivenUp, this, [this] {
        const QString me = idOf(ownUser());
        if (holds(speakerQueue, me))
            giveTurnBackUnheard(me);
    });
}

void ChatBloc::followSpeakersAfterStart()
{
    // On the first entry the room window has not made its media client yet; a start that comes
    // after a reconnect finds it and hands it the server's lists, the own turn included.
    const std::shared_ptr<RoomClientRepository> client = roomClientRepository;
    const QString me = idOf(ownUser());
    if (!client || client->isClosed() || me.isEmpty())
        return;
    // The same rule as in the speaker handler: an open meeting window keeps the public room's
    // client out of it.
    if (!m_variant.isMeeting() && RoomSession::instance().meetingUiActive)
        return;
    client->setOwnUserId(me);
    client->syncSpeakerQueue(speakerQueue);
    // Goes through the timer's path so that the restarted microphone is watched too, and the turn
    // is given back if it stays unheard.
    if (holds(speakerQueue, me))
        _ensureLocalMicForSpeakerTimer(me);
    else if (client->hasActiveMicProducer() || client->hasPendingMicStart())
        client->disableMic(); // a microphone kept through a drop whose turn the server did not keep
}

bool ChatBloc::mediaRoomHolds() const
{
    // A closed client counts as not holding the room, whatever its readiness says.
    const std::shared_ptr<RoomClientRepository>& client = roomClientRepository;
    return client && !client->isClosed() && client->isMediasoupReadyForReceive();
}

bool ChatBloc::rejoinMediaIfLost()
{
    const std::shared_ptr<RoomClientRepository> client = roomClientRepository;
    // A join under way or a room ready to receive needs no second join.
    if (!client || client->isJoinInProgress() || client->isMediasoupReadyForReceive())
        return false;
    // While a meeting is open the public room's client is closed on purpose; the meeting's return
    // joins it again, as it hands back the speaker list.
    if (!m_variant.isMeeting() && RoomSession::instance().meetingUiActive)
        return false;
    consolePrint(QStringLiteral("the media room is lost: joining it again"));
    client->subscribeMediaDevices();
    // The join is started but not awaited, so the true returned below means that an attempt was
    // made, not that the room is back.
    client->join();
    return true;
}

// ---- member order and clean-ups -----------------------------------------------------------------

void ChatBloc::sortJoinedMembers()
{
    // A reference, so the members are sorted in place. The sort is stable: members that rank equal
    // keep their order and do not jump about with each announcement.
    QList<RemoteUser>& joined = joinedMembers();
    std::stable_sort(joined.begin(), joined.end(),
                     [this](const RemoteUser& a, const RemoteUser& b) { return memberComesFirst(a, b); });
}

void ChatBloc::removeForVolume()
{
    if (!m_volumeBloc)
        return;
    const QList<RemoteUser>& joined = joinedMembers();
    // Levels are stored by username but speakers are listed by id, so the ids are first translated
    // through the member records.
    QStringList speakerNames;
    for (const QString& id : std::as_const(speakerQueue)) {
        // A speaker whose entry notice is still on its way has no member record yet.
        const auto it = std::find_if(joined.cbegin(), joined.cend(), [&](const RemoteUser& u) { return u.id == id; });
        if (it != joined.cend())
            speakerNames << it->username;
    }
    // The loop walks its own copy of the levels, so the removals it asks for cannot disturb it.
    const VolumeLevels levels = m_volumeBloc->levels();
    for (auto it = levels.cbegin(); it != levels.cend(); ++it) {
        if (!speakerNames.contains(it.key()))
            m_volumeBloc->add(VolumeRemove{it.key()});
    }
}

void ChatBloc::checkFromYoutube()
{
    // The holder is shared with the other room kind: each speaker list prunes only its own video.
    if (!m_youtubeLinkCubit || m_youtubeLinkCubit->isMeetingRecord() != m_variant.isMeeting())
        return;
    consoleDebug(QStringLiteral("model id: ") + m_youtubeLinkCubit->userId());
    const auto link = m_youtubeLinkCubit->link();
    // Must run after the new speaker list is stored. With owner 8, the list [3, 5] clears the
    // video and [3, 8] leaves it; a missing or empty link means there is nothing to clear.
    if (link && !link->isEmpty() && !speakerQueue.contains(m_youtubeLinkCubit->userId())) {
        if (m_variant.isMeeting())
            m_youtubeLinkCubit->clearMeetingRoomState();
        else
            m_youtubeLinkCubit->_clearRegularRoomState();
        consolePrint(QStringLiteral("video closed - owner not in speaker queue"));
    }
}

void ChatBloc::checkFromMusic()
{
    const auto& music = m_services.music;
    // As with the video, only the room kind that the music belongs to may close it.
    if (!music || music->isMeetingRecord() != m_variant.isMeeting())
        return;
    const auto link = music->link();
    if (link && !link->isEmpty() && !speakerQueue.contains(music->userId())) {
        // An exception is caught here so that the speaker handler still goes on to update the
        // media client and emit its state.
        try {
            music->closeMusic(m_variant.isMeeting());
        } catch (const std::exception& e) {
            consolePrint(QStringLiteral("closing the music failed: ") + QString::fromUtf8(e.what()));
        }
        consolePrint(QStringLiteral("music closed - owner not in speaker queue"));
    }
}

// ---- hand-over around a meeting -----------------------------------------------------------------

QFuture<void> ChatBloc::leavePublicMicBeforeEnteringMeeting()
{
    return _clearPublicMicForMeetingTransition(QStringLiteral("enter"));
}

QFuture<void> ChatBloc::clearPublicMicAfterLeavingMeeting()
{
    return _clearPublicMicForMeetingTransition(QStringLiteral("exit"));
}

QFuture<void> ChatBloc::_clearPublicMicForMeetingTransition(const QString& phase)
{
    const QString area = QStringLiteral("desktop-meeting");
    const QString prefix = QStringLiteral("desktop-meeting-") + phase;
    const QString me = idOf(ownUser());
    // Logged before anything is changed, so it can be compared with the entry written at the end.
    ServerLog::desktopEvent(prefix + QStringLiteral("-public-mic-state-before"),
                            chat_bloc::withSnapshot(_desktopRoomState(),
                                         {{QStringLiteral("userId"), me}, {QStringLiteral("phase"), phase}}),
                            area);
    if (me.isEmpty())
        return QtFuture::makeReadyFuture();

    const std::shared_ptr<RoomClientRepository> client = roomClientRepository;
    // These facts are taken before the lists are cleared, because the decisions below and the
    // final log entry need the earlier state.
    const bool wasSpeaker = speakerQueue.contains(me);
    const bool wasWaitingMic = micQueue.contains(me);
    const bool hadActiveMicProducer = client && client->hasActiveMicProducer();
    const QVariantMap facts{{QStringLiteral("userId"), me},
                            {QStringLiteral("phase"), phase},
                            {QStringLiteral("wasSpeaker"), wasSpeaker},
                            {QStringLiteral("wasWaitingMic"), wasWaitingMic},
                            {QStringLiteral("hadActiveMicProducer"), hadActiveMicProducer}};
    // With no turn, no place in the queue and no producer, only the microphone state is reset and
    // the caller need not wait.
    if (!wasSpeaker && !wasWaitingMic && !hadActiveMicProducer) {
        add(ChangMicState{false});
        ServerLog::desktopEvent(prefix + QStringLiteral("-public-mic-not-active"), facts, area);
        return QtFuture::makeReadyFuture();
    }

    // A user with just a leftover producer sends nothing to the server; the microphone is simply
    // closed further down.
    if (wasSpeaker || wasWaitingMic)
        m_realChatRepo->emitEvent(QStringLiteral("request-mic"), false, QJsonObject{{QStringLiteral("userId"), me}});
    // Removed locally first: a speaker list arriving during the waits below applies on top.
    speakerQueue.removeAll(me);
    micQueue.removeAll(me);
    mutedSpeakers.removeAll(me);
    sortJoinedMembers();

    // Shared because a QPromise cannot be copied, while each of the nested steps below has to hold
    // it until the last one finishes it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    // Without a client a finished future stands in, so the same chain of steps runs either way.
    QFuture<void> synced = client ? client->syncSpeakerQueue(speakerQueue) : QtFuture::makeReadyFuture();
    synced.then(this, [this, client, me, facts, prefix, area, promise] {
        // Only a video started by the own user is closed; someone else's goes on playing.
        if (m_youtubeLinkCubit && m_youtubeLinkCubit->userId() == me) {
            const auto link = m_youtubeLinkCubit->link();
            if (link && !link->isEmpty())
                m_youtubeLinkCubit->closeVideo(false, m_youtubeLinkCubit->isAudioOnly());
        }
        if (const auto& music = m_services.music; music && music->userId() == me) {
            const auto link = music->link();
            if (link && !link->isEmpty()) {
                // Caught so that a failure in the music cannot stop the steps after it, which
                // close the microphone and finish the promise.
                try {
                    music->closeMusic(false);
                } catch (const std::exception& e) {
                    consolePrint(QStringLiteral("closing the music failed: ") + QString::fromUtf8(e.what()));
                }
            }
        }
        // The state is set to closed only once the client has finished disabling the microphone.
        QFuture<void> closed = client ? client->disableMic() : QtFuture::makeReadyFuture();
        closed.then(this, [this, client, facts, prefix, area, promise] {
            add(ChangMicState{false});
            QTimer::singleShot(micHandOverPauseMs, this, [this, client, facts, prefix, area, promise] {
                QVariantMap cleared = facts;
                // Read again after the pause, next to the earlier hadActiveMicProducer, so the log
                // shows whether the producer really went away.
                cleared.insert(QStringLiteral("hasActiveMicProducer"), client && client->hasActiveMicProducer());
                cleared.insert(QStringLiteral("isMicOpenFlag"), isMicOpenFlag);
                ServerLog::desktopEvent(prefix + QStringLiteral("-public-mic-cleared"), cleared, area);
                // Whoever waits on the returned future may go on only now, after the list update,
                // the closing of the microphone and the pause.
                promise->finish();
            });
        });
    });
    return done;
}
