/*
 * Socket events and direct calls are turned into a YoutubeStateModel and end in emitState, which
 * stores the record and its kind before signalling. Events of the public room and of the meeting
 * take separate paths, because the two share one m_state but not the same rules for bad or empty
 * payloads. While RoomSession reports the meeting window as active, public records go to
 * m_deferredRegular and m_lastRegular and leave m_state alone. Entering a meeting saves and clears
 * the public video through the suspend method. The resume method restores it after the active flag
 * has been dropped, provided the video's owner is among the speakers. Close and pause requests
 * leave through ServiceManager, on the socket that matches the room.
 */
#include "features/chat/presentation/widgets/youtube/youtube_link_cubit.h"

#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/data/socket/real_chat_repo.h"

#include <QtCore/QJsonObject>

namespace {

// The function-local static is built on the first call, so instance() and setInstance() share one
// slot whichever of them runs first.
std::shared_ptr<DesktopYoutubeLinkCubit>& instanceSlot()
{
    static std::shared_ptr<DesktopYoutubeLinkCubit> slot;
    return slot;
}

// The inner record of a video event. A member of the wrong type drops the whole event; the
// meeting's events must also carry link, userId and paused. Times of another type read as absent.
std::optional<YoutubeStateModel> readRecord(const QJsonValue& payload, bool strict, bool isMeeting)
{
    // A missing or non-object "link" reads as an empty object here. It then passes the checks
    // below when strict is false and fails them when strict is true.
    const QJsonObject inner = payload.toObject().value(QStringLiteral("link")).toObject();
    const QJsonValue link = inner.value(QStringLiteral("link"));
    const QJsonValue user = inner.value(QStringLiteral("userId"));
    const QJsonValue paused = inner.value(QStringLiteral("paused"));
    auto wrongType = [strict](const QJsonValue& v, QJsonValue::Type type) {
        // For an absent or null member, strict itself is the answer. With {"link": {"link": "abc",
        // "userId": "7"}} the missing paused is accepted for the public room, but drops the event
        // for the meeting.
        if (v.isUndefined() || v.isNull())
            return strict;
        return v.type() != type;
    };
    if (wrongType(link, QJsonValue::String) || wrongType(user, QJsonValue::String)
        || wrongType(paused, QJsonValue::Bool))
        return std::nullopt;
    YoutubeStateModel r = YoutubeStateModel::fromJson(inner);
    // Both flags are set after parsing, so they follow the channel the event came on, whatever the
    // payload holds.
    r.isServer = true;
    r.isMeeting = isMeeting;
    return r;
}

YoutubeStateModel serverRecord(const QString& link, const QString& userId, bool paused, bool isMeeting,
                               bool isAudioOnly, std::optional<qint64> startedAt, std::optional<double> pausePosition)
{
    YoutubeStateModel r;
    r.link = link;
    r.userId = userId;
    r.paused = paused;
    r.isServer = true;
    r.isMeeting = isMeeting;
    r.isAudioOnly = isAudioOnly;
    r.startedAt = startedAt;
    r.pausePosition = pausePosition;
    return r;
}

// Everything put into m_lastRegular or m_deferredRegular passes this test or an equal one, so a
// filled slot holds a playable record and an empty slot means there is nothing to restore.
std::optional<YoutubeStateModel> playableOrNone(const YoutubeStateModel& r)
{
    return r.isPlayable() ? std::optional<YoutubeStateModel>(r) : std::nullopt;
}

} // namespace

DesktopYoutubeLinkCubit::DesktopYoutubeLinkCubit(std::shared_ptr<RealChatRepo> repo,
                                                 std::shared_ptr<ServiceManager> services, QObject* parent)
    : QObject(parent)
    , m_repo(std::move(repo))
    , m_services(std::move(services))
{
    // Without a repository the holder gets no events, but it still works as a local record store.
    if (!m_repo)
        return;
    // Subscriptions that outlive one socket: the holder lives for the whole run, the sockets do not.
    m_repo->subscribe(this, QStringLiteral("youtube-link-shared"),
                      [this](const QJsonValue& p) { _applyRegularEvent(p, Kind::YoutubeLinkInitial); }, false);
    m_repo->subscribe(this, QStringLiteral("youtube-paused"),
                      [this](const QJsonValue& p) { _applyRegularEvent(p, Kind::YoutubePaused); }, false);
    m_repo->subscribe(this, QStringLiteral("mic-off"), [this](const QJsonValue&) { _applyRegularMicOff(); }, false);
    m_repo->subscribe(this, QStringLiteral("meeting-youtube-link-shared"),
                      [this](const QJsonValue& p) { _applyMeetingShared(p); }, true);
    m_repo->subscribe(this, QStringLiteral("meeting-youtube-paused"),
                      [this](const QJsonValue& p) { _applyMeetingPaused(p); }, true);
    // Unlike the public room's mic-off, this goes through closeVideo, so the server can also be
    // sent an empty share.
    m_repo->subscribe(this, QStringLiteral("meeting-mic-off"),
                      [this](const QJsonValue&) { closeVideo(true, m_state.isAudioOnly); }, false);
}

DesktopYoutubeLinkCubit::~DesktopYoutubeLinkCubit() = default;

std::shared_ptr<DesktopYoutubeLinkCubit> DesktopYoutubeLinkCubit::instance()
{
    auto& slot = instanceSlot();
    // A holder built without a connection stays in the slot, and later calls return it without
    // asking the locator again. Setting the slot to null through setInstance makes the next call
    // build a new one.
    if (!slot) {
        std::shared_ptr<RealChatRepo> repo;
        try {
            repo = appServiceLocator().find<RealChatRepo>();
            if (!repo)
                consolePrint(QStringLiteral("Shared video has no chat connection"));
        } catch (const std::exception& e) {
            consolePrint(QStringLiteral("Shared video has no chat connection: ") + QString::fromUtf8(e.what()));
        }
        // The service manager needs the repository, so it is null along with it; that is why each
        // use of m_services is guarded.
        slot = std::make_shared<DesktopYoutubeLinkCubit>(repo, repo ? std::make_shared<ServiceManager>(repo) : nullptr);
    }
    return slot;
}

void DesktopYoutubeLinkCubit::setInstance(std::shared_ptr<DesktopYoutubeLinkCubit> cubit)
{
    instanceSlot() = std::move(cubit);
}

void DesktopYoutubeLinkCubit::emitState(Kind kind, const YoutubeStateModel& record)
{
    // Both members are set before the signal, so a slot that reads kind() and youtubeState() sees
    // a matching pair. The record may be m_state itself, as in requestPause.
    m_kind = kind;
    m_state = record;
    emit stateChanged();
}

void DesktopYoutubeLinkCubit::emitCleared()
{
    emitState(Kind::YoutubeLinkInitial, YoutubeStateModel{});
}

void DesktopYoutubeLinkCubit::setYoutubeLink(const QString& link, const QString& userId, bool paused, bool isMeeting,
                                             bool isAudioOnly, std::optional<qint64> startedAt,
                                             std::optional<double> pausePosition)
{
    const YoutubeStateModel r = serverRecord(link, userId, paused, isMeeting, isAudioOnly, startedAt, pausePosition);
    // A public record that arrives under the meeting window is parked without a signal, so the
    // meeting's video stays in view.
    if (!isMeeting && RoomSession::instance().meetingUiActive) {
        deferRegular(r);
        return;
    }
    if (!isMeeting) {
        // Meeting records skip this block, which keeps the public room's saved video intact for
        // the return. An unplayable public record empties both slots, so a closed video can't come
        // back later.
        m_lastRegular = playableOrNone(r);
        if (!r.isPlayable())
            m_deferredRegular.reset();
    }
    emitState(Kind::YoutubeLinkInitial, r);
}

void DesktopYoutubeLinkCubit::deferRegular(const YoutubeStateModel& record)
{
    // The meeting window shows the meeting's video: the public room's waits for the return.
    m_deferredRegular = playableOrNone(record);
    // Both slots get the same value. An unplayable record therefore empties both, and a share
    // closed during the meeting is not restored after it.
    m_lastRegular = m_deferredRegular;
}

void DesktopYoutubeLinkCubit::isPaused(const QString& link, const QString& userId, bool paused, bool isAudioOnly,
                                       std::optional<qint64> startedAt, std::optional<double> pausePosition)
{
    const YoutubeStateModel r = serverRecord(link, userId, paused, true, isAudioOnly, startedAt, pausePosition);
    if (r.isPlayable())
        emitState(Kind::YoutubePaused, r);
    else
        _clearRegularRoomState();
}

// The empty record keeps isMeeting true, which lets the resume method recognise it as the
// meeting's and clear it. The public room's saved video is not touched.
void DesktopYoutubeLinkCubit::clearMeetingRoomState()
{
    YoutubeStateModel cleared;
    cleared.isMeeting = true;
    emitState(Kind::YoutubeLinkInitial, cleared);
}

void DesktopYoutubeLinkCubit::_clearRegularRoomState()
{
    m_lastRegular.reset();
    m_deferredRegular.reset();
    emitCleared();
}

void DesktopYoutubeLinkCubit::closeVideo(bool isMeeting, bool isAudioOnly)
{
    // An empty link is the form a closed share takes on the wire; _applyMeetingShared reads it the
    // same way.
    const QJsonObject empty{{QStringLiteral("link"), QString()}, {QStringLiteral("isAudioOnly"), isAudioOnly}};
    // The meeting's close ends the meeting's share on the server, never the public room's video in view.
    if (isMeeting && !m_state.isMeeting && m_state.isPlayable()) {
        if (m_services)
            m_services->shareYoutubeLink(empty, true);
        return;
    }
    // A video the server never announced is closed locally without a request. The check has to
    // come before the clearing below, which replaces m_state.
    if (m_state.isServer && m_services)
        m_services->shareYoutubeLink(empty, isMeeting);
    if (isMeeting) {
        clearMeetingRoomState();
        return;
    }
    if (!m_state.isServer) {
        m_lastRegular.reset();
        m_deferredRegular.reset();
        emitCleared();
        return;
    }
    _clearRegularRoomState();
}

void DesktopYoutubeLinkCubit::requestPause(bool paused)
{
    // For a server video this changes the flag without a signal, so readers polling youtubeState()
    // see the new value before the server's event arrives.
    m_state.paused = paused;
    if (!m_state.isServer) {
        emitState(Kind::YoutubeLinkInitial, m_state);
        return;
    }
    // The server's "youtube-paused" brings the new state; resuming is the same request, on the
    // socket of the room the video belongs to.
    if (m_services)
        m_services->pauseYoutube(
            QJsonObject{{QStringLiteral("timestamp"), QJsonValue::Null}, {QStringLiteral("isAudioOnly"), m_state.isAudioOnly}},
            m_state.isMeeting);
}

void DesktopYoutubeLinkCubit::pauseVideo()
{
    requestPause(true);
}

void DesktopYoutubeLinkCubit::resumeVide()
{
    requestPause(false);
}

// The test for userId comes before the dereference, so a record without an owner counts as off the
// microphone. With speakers "7" and "9", a playable record of "7" passes and one of "8" does not.
bool DesktopYoutubeLinkCubit::ownerHasMic(const YoutubeStateModel& record, const QStringList& speakers)
{
    return record.isPlayable() && record.userId && speakers.contains(*record.userId);
}

void DesktopYoutubeLinkCubit::suspendRegularRoomPlaybackForMeeting(const QStringList& speakers)
{
    // A meeting record in view says nothing about the public room, so the video saved earlier must
    // not be overwritten with it.
    if (m_state.isMeeting)
        return;
    // The save comes before emitCleared, which overwrites m_state. A video whose owner holds no
    // microphone is not kept for the return.
    m_lastRegular = ownerHasMic(m_state, speakers) ? std::optional<YoutubeStateModel>(m_state) : std::nullopt;
    emitCleared();
}

void DesktopYoutubeLinkCubit::resumeRegularRoomPlaybackAfterMeeting(const QStringList& speakers)
{
    // The caller must drop the active flag before calling, otherwise nothing is restored.
    if (RoomSession::instance().meetingUiActive)
        return;
    // The exchange empties the slot, so a deferred record is considered once. It takes precedence
    // over m_lastRegular because it arrived during the meeting.
    const std::optional<YoutubeStateModel> deferred = std::exchange(m_deferredRegular, std::nullopt);
    std::optional<YoutubeStateModel> shown;
    if (deferred) {
        if (ownerHasMic(*deferred, speakers)) {
            m_lastRegular = deferred;
            shown = deferred;
        }
    } else if (!m_lastRegular) {
        // With nothing saved, a public record already in view stays; a leftover meeting record is
        // cleared.
        if (m_state.isMeeting)
            emitCleared();
        return;
    } else if (ownerHasMic(*m_lastRegular, speakers)) {
        shown = m_lastRegular;
    }
    // Reached when the saved video's owner has left the microphone. If "7" shared it and the
    // speakers are now just "9", the slot is emptied and the player cleared.
    if (!shown) {
        m_lastRegular.reset();
        emitCleared();
        return;
    }
    // An absent paused counts as playing. A video that was paused comes back as YoutubePaused, the
    // kind the player reacts to.
    emitState(shown->paused.value_or(false) ? Kind::YoutubePaused : Kind::YoutubeLinkInitial, *shown);
}

void DesktopYoutubeLinkCubit::_applyRegularEvent(const QJsonValue& payload, Kind kind)
{
    const auto r = readRecord(payload, false, false);
    if (!r) {
        consolePrint(QStringLiteral("[youtube] video record ignored: a member of another type"));
        return;
    }
    // This test comes before the playable one, so a close that arrives during a meeting empties
    // the saved slots through deferRegular and leaves the meeting's video alone.
    if (RoomSession::instance().meetingUiActive) {
        deferRegular(*r);
        return;
    }
    if (!r->isPlayable()) {
        _clearRegularRoomState();
        return;
    }
    // The newer record replaces whatever was waiting, so a later resume can't bring back an older
    // video.
    m_deferredRegular.reset();
    m_lastRegular = r;
    emitState(kind, *r);
}

void DesktopYoutubeLinkCubit::_applyRegularMicOff()
{
    // m_state may hold the meeting's video at this point, so just the saved public records are
    // dropped and no signal is sent.
    if (RoomSession::instance().meetingUiActive) {
        m_lastRegular.reset();
        m_deferredRegular.reset();
        return;
    }
    _clearRegularRoomState();
}

void DesktopYoutubeLinkCubit::_applyMeetingShared(const QJsonValue& payload)
{
    // A closed share comes without a record ({"link": null}) or with an empty link: the meeting's
    // video ends; a public room's video in view stays.
    const QJsonValue record = payload.toObject().value(QStringLiteral("link"));
    const QJsonValue inner = record.toObject().value(QStringLiteral("link"));
    // The "-" default keeps a missing or non-string inner link from looking empty. {"link":
    // {"link": ""}} and {"link": null} close the video, while {"link": {}} and {"link": {"link":
    // 5}} go on to the strict check and are ignored.
    if (record.isNull() || (record.isObject() && (inner.isNull() || inner.toString(QStringLiteral("-")).isEmpty()))) {
        if (m_state.isMeeting || !m_state.isPlayable())
            clearMeetingRoomState();
        return;
    }
    const auto r = readRecord(payload, true, true);
    if (!r) {
        consolePrint(QStringLiteral("[youtube] meeting video record ignored: fields missing or of another type"));
        return;
    }
    // The dereferences rely on the strict reading above, which rejects a record lacking link,
    // userId or paused.
    setYoutubeLink(*r->link, *r->userId, *r->paused, true, r->isAudioOnly, r->startedAt, r->pausePosition);
}

void DesktopYoutubeLinkCubit::_applyMeetingPaused(const QJsonValue& payload)
{
    // A null or missing record fails the strict check here and is logged, whereas the shared event
    // treats a null one as a close.
    const auto r = readRecord(payload, true, true);
    if (!r) {
        consolePrint(QStringLiteral("[youtube] meeting pause record ignored: fields missing or of another type"));
        return;
    }
    isPaused(*r->link, *r->userId, *r->paused, r->isAudioOnly, r->startedAt, r->pausePosition);
}
