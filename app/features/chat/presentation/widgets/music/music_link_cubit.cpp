/*
 * Turns music socket events into one current record, which only emitState writes, plus two
 * put-aside copies of the public room's record. Public-room events are parsed leniently and, while
 * the meeting UI is active, touch only the copies; meeting events are parsed strictly and ignored
 * outside a meeting. Pausing or resuming a server record only sends a request, and the answering
 * event changes the state, whereas closing empties the record at once. When the meeting UI is
 * gone, the deferred copy, or else the last known one, is emitted as the current record.
 */
#include "features/chat/presentation/widgets/music/music_link_cubit.h"

#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/data/socket/real_chat_repo.h"
#include "features/chat/presentation/widgets/music/music_playback_queue_store.h"

#include <QtCore/QPointer>

namespace {

std::shared_ptr<DesktopMusicLinkCubit>& musicInstanceSlot()
{
    // One function-local slot serves both instance and setInstance, so a holder set beforehand
    // keeps the default one from being built.
    static std::shared_ptr<DesktopMusicLinkCubit> slot;
    return slot;
}

// The meeting socket's records must carry every field with its type; a record that does not is
// not applied.
struct StrictRecord {
    QString link;
    QString userId;
    bool paused = false;
    qint64 startTime = 0;
    qint64 pausePosition = 0;
    MusicPlaybackMode mode = MusicPlaybackMode::single;
};

std::optional<StrictRecord> strictRecord(const QJsonValue& payload)
{
    // The record sits one level down: the outer "link" is an object whose own "link" member is the
    // address. A payload that is not an object yields an undefined value here and is rejected as
    // well.
    const QJsonValue inner = payload.toObject().value(QStringLiteral("link"));
    if (!inner.isObject())
        return std::nullopt;
    const QJsonObject m = inner.toObject();
    const QJsonValue link = m.value(QStringLiteral("link"));
    const QJsonValue user = m.value(QStringLiteral("userId"));
    const QJsonValue paused = m.value(QStringLiteral("paused"));
    const QJsonValue start = m.value(QStringLiteral("startTime"));
    const QJsonValue pos = m.value(QStringLiteral("pausePosition"));
    // JSON numbers arrive as doubles, and toInteger returns 0 for a value that is not whole. So
    // 1500.0 equals its integer and passes, while 1500.5 is compared with 0 and fails.
    auto isInteger = [](const QJsonValue& v) { return v.isDouble() && v.toDouble() == double(v.toInteger()); };
    if (!link.isString() || !user.isString() || !paused.isBool() || !isInteger(start) || !isInteger(pos))
        return std::nullopt;
    // The playback mode is the one member not checked above; a missing or odd value goes to
    // musicPlaybackModeFromCode as it is and does not reject the record.
    return StrictRecord{link.toString(), user.toString(), paused.toBool(), start.toInteger(), pos.toInteger(),
                        musicPlaybackModeFromCode(m.value(QStringLiteral("playbackMode")))};
}

} // namespace

DesktopMusicLinkCubit::DesktopMusicLinkCubit(std::shared_ptr<RealChatRepo> repo,
                                             std::shared_ptr<ServiceManager> services, QObject* parent)
    : QObject(parent)
    , m_repo(std::move(repo))
    , m_services(std::move(services))
{
    // A holder without a repo stays usable for records set by hand; it just receives no events.
    if (!m_repo)
        return;
    // Subscriptions that outlive one socket: the holder lives for the whole run, the sockets do not.
    for (const char* name : {"music-shared", "music-paused", "music-seek"})
        m_repo->subscribe(this, QString::fromLatin1(name), [this](const QJsonValue& p) { _applyRegularMusicEvent(p); },
                          false);
    m_repo->subscribe(this, QStringLiteral("mic-off"), [this](const QJsonValue&) { _applyRegularMicOff(); }, false);
    // The last argument of subscribe picks the socket, true being the meeting's. On that socket a
    // share and a seek use the same handler but differ when the link is missing: a share then
    // empties the record, a seek is ignored.
    m_repo->subscribe(this, QStringLiteral("music-shared"),
                      [this](const QJsonValue& p) { _applyMeetingMusicShared(p, true); }, true);
    m_repo->subscribe(this, QStringLiteral("music-paused"), [this](const QJsonValue& p) { _applyMeetingMusicPaused(p); },
                      true);
    m_repo->subscribe(this, QStringLiteral("music-seek"),
                      [this](const QJsonValue& p) { _applyMeetingMusicShared(p, false); }, true);
    m_repo->subscribe(this, QStringLiteral("mic-off"), [this](const QJsonValue&) { _applyMeetingMicOff(); }, true);
}

DesktopMusicLinkCubit::~DesktopMusicLinkCubit() = default;

std::shared_ptr<RealChatRepo> sharedMediaChatRepo(const QString& holder)
{
    try {
        // A null result and a thrown std::exception end the same way, with a console line and
        // null, so building a holder does not fail for lack of a connection.
        if (auto repo = appServiceLocator().find<RealChatRepo>())
            return repo;
        consolePrint(holder + QStringLiteral(" has no chat connection"));
    } catch (const std::exception& e) {
        consolePrint(holder + QStringLiteral(" has no chat connection: ") + QString::fromUtf8(e.what()));
    }
    return nullptr;
}

std::shared_ptr<DesktopMusicLinkCubit> DesktopMusicLinkCubit::instance()
{
    auto& slot = musicInstanceSlot();
    if (!slot) {
        const std::shared_ptr<RealChatRepo> repo = sharedMediaChatRepo(QStringLiteral("Shared music"));
        // The service manager is built on the repo, so the holder gets either both or neither.
        slot = std::make_shared<DesktopMusicLinkCubit>(repo, repo ? std::make_shared<ServiceManager>(repo) : nullptr);
    }
    return slot;
}

void DesktopMusicLinkCubit::setInstance(std::shared_ptr<DesktopMusicLinkCubit> cubit)
{
    musicInstanceSlot() = std::move(cubit);
}

QString DesktopMusicLinkCubit::kindName() const
{
    return m_kind == Kind::MusicPaused ? QStringLiteral("MusicPaused") : QStringLiteral("MusicLinkInitial");
}

// Both members are set before the signal, because slots read the new record back from this object.
void DesktopMusicLinkCubit::emitState(Kind kind, const MusicStateModel& record)
{
    m_kind = kind;
    m_state = record;
    emit stateChanged();
}

void DesktopMusicLinkCubit::emitByPaused(const MusicStateModel& record)
{
    emitState(record.isPaused() ? Kind::MusicPaused : Kind::MusicLinkInitial, record);
}

namespace {

// The isServer flag set here decides later whether a pause or resume is sent to the server or
// applied locally.
MusicStateModel serverRecord(const QString& link, const QString& userId, bool paused, qint64 startTime,
                             qint64 pausePosition, bool isMeeting, MusicPlaybackMode mode)
{
    MusicStateModel r;
    r.link = link;
    r.userId = userId;
    r.paused = paused;
    r.startTime = startTime;
    r.pausePosition = pausePosition;
    r.isServer = true;
    r.isMeeting = isMeeting;
    r.playbackMode = mode;
    return r;
}

} // namespace

void DesktopMusicLinkCubit::setMusicLink(const QString& link, const QString& userId, bool paused, qint64 startTime,
                                         qint64 pausePosition, bool isMeeting, PlaybackMode mode)
{
    const MusicStateModel r = serverRecord(link, userId, paused, startTime, pausePosition, isMeeting, mode);
    // Only public-room records are remembered. One without a link drops both copies, so that
    // leaving a meeting cannot bring back music that has already ended. Meeting records leave the
    // copies alone.
    if (!isMeeting) {
        if (r.hasLink()) {
            m_lastRegular = r;
        } else {
            m_lastRegular.reset();
            m_deferredRegular.reset();
        }
    }
    emitState(Kind::MusicLinkInitial, r);
}

// A setter in spite of its name: it stores a meeting record. The kind becomes MusicPaused even
// when paused is false, as after a resume, so readers have to look at the record's flag.
void DesktopMusicLinkCubit::isPaused(const QString& link, const QString& userId, bool paused, qint64 startTime,
                                     qint64 pausePosition, PlaybackMode mode)
{
    emitState(Kind::MusicPaused, serverRecord(link, userId, paused, startTime, pausePosition, true, mode));
}

void DesktopMusicLinkCubit::closeMusic(bool isMeeting)
{
    // The queue is cleared first because its owner is read from m_state, which the emission at the
    // end replaces with an empty record.
    MusicPlaybackQueueStore::instance().clearFor(isMeeting, m_state.userId);
    if (m_state.isServer && m_services)
        m_services->shareMusic(QJsonObject{{QStringLiteral("link"), QString()}}, isMeeting);
    if (!isMeeting) {
        m_lastRegular.reset();
        m_deferredRegular.reset();
    }
    emitState(Kind::MusicLinkInitial, MusicStateModel::empty(isMeeting));
}

void DesktopMusicLinkCubit::requestPause(qint64 positionMs, bool isMeeting, bool paused)
{
    if (m_state.isServer) {
        // The server's next music event changes the state, not this request.
        if (m_services)
            m_services->pauseMusic(
                QJsonObject{{QStringLiteral("pausePosition"), positionMs}, {QStringLiteral("paused"), paused}},
                isMeeting);
        return;
    }
    // No server event will follow for a local record, so the change is made here on a copy and
    // emitted at once.
    MusicStateModel r = m_state;
    r.paused = paused;
    r.pausePosition = positionMs;
    emitState(Kind::MusicLinkInitial, r);
}

void DesktopMusicLinkCubit::pauseMusic(qint64 positionMs, bool isMeeting)
{
    requestPause(positionMs, isMeeting, true);
}

void DesktopMusicLinkCubit::resumeMusic(qint64 positionMs, bool isMeeting)
{
    requestPause(positionMs, isMeeting, false);
}

void DesktopMusicLinkCubit::clearMeetingStateIfActive()
{
    if (m_state.isMeeting)
        emitState(Kind::MusicLinkInitial, MusicStateModel::empty(false));
}

void DesktopMusicLinkCubit::suspendRegularRoomPlaybackForMeeting()
{
    if (m_state.isMeeting)
        return;
    // The playing record is saved before the emission below overwrites it. If nothing is playing,
    // an older copy stays as it was.
    if (m_state.hasLink())
        m_lastRegular = m_state;
    emitState(Kind::MusicLinkInitial, MusicStateModel::empty(false));
}

void DesktopMusicLinkCubit::resumeRegularRoomPlaybackAfterMeeting()
{
    // While the meeting UI is still active nothing is consumed, so a later call can still restore
    // the music.
    if (RoomSession::instance().meetingUiActive)
        return;
    // The deferred record is taken out and becomes the last known one. A second call therefore
    // finds no deferred record but emits the same music again from m_lastRegular.
    std::optional<MusicStateModel> taken = std::exchange(m_deferredRegular, std::nullopt);
    if (taken) {
        m_lastRegular = taken;
    } else {
        taken = m_lastRegular;
        if (!taken) {
            // With no public music to return to, only a leftover meeting record is emptied; any
            // other current record stays untouched.
            if (m_state.isMeeting)
                emitState(Kind::MusicLinkInitial, MusicStateModel::empty(false));
            return;
        }
    }
    emitByPaused(*taken);
}

void DesktopMusicLinkCubit::resumeAfterMeetingClosed(const std::function<void(int, std::function<void()>)>& after)
{
    resumeRegularRoomPlaybackAfterMeeting();
    // The holder may be destroyed before the delayed call runs, and the QPointer then reads as
    // null. If the UI flag was still set during the call above, that call did nothing and the
    // delayed one does the restoring.
    QPointer<DesktopMusicLinkCubit> self(this);
    after(kMeetingRecheckMs, [self] {
        if (self && !RoomSession::instance().meetingUiActive)
            self->resumeRegularRoomPlaybackAfterMeeting();
    });
}

QJsonObject DesktopMusicLinkCubit::diagnosticsSnapshot() const
{
    std::optional<QJsonObject> deferred, last;
    if (m_deferredRegular)
        deferred = m_deferredRegular->toDiagnosticsJson();
    if (m_lastRegular)
        last = m_lastRegular->toDiagnosticsJson();
    return m_state.toDiagnosticsJson(kindName(), deferred, last);
}

MusicStateModel DesktopMusicLinkCubit::regularStateFromData(const QJsonValue& payload)
{
    const QJsonValue inner = payload.toObject().value(QStringLiteral("link"));
    // A missing or null record means that no music is shared. Otherwise the two flags are set
    // after parsing, so they follow the socket the event came from and not the payload.
    if (inner.isUndefined() || inner.isNull())
        return MusicStateModel::empty(false);
    MusicStateModel r = MusicStateModel::fromJson(inner.toObject());
    r.isServer = true;
    r.isMeeting = false;
    return r;
}

void DesktopMusicLinkCubit::_applyRegularMusicEvent(const QJsonValue& payload)
{
    const MusicStateModel r = regularStateFromData(payload);
    // During a meeting the event is only noted in the copies, without a signal, so the meeting's
    // own record stays current. A stop clears both copies, and nothing is then restored
    // afterwards.
    if (RoomSession::instance().meetingUiActive) {
        if (r.hasLink()) {
            m_deferredRegular = r;
            m_lastRegular = r;
        } else {
            m_deferredRegular.reset();
            m_lastRegular.reset();
        }
        return;
    }
    // Outside a meeting this event is newer than anything deferred, so the deferred record must
    // not replace it later.
    m_deferredRegular.reset();
    if (r.hasLink()) {
        m_lastRegular = r;
        emitByPaused(r);
    } else {
        m_lastRegular.reset();
        emitState(Kind::MusicLinkInitial, MusicStateModel::empty(false));
    }
}

void DesktopMusicLinkCubit::_applyRegularMicOff()
{
    m_lastRegular.reset();
    m_deferredRegular.reset();
    // The copies are forgotten even during a meeting, but the current record then belongs to the
    // meeting and is left alone.
    if (!RoomSession::instance().meetingUiActive)
        emitState(Kind::MusicLinkInitial, MusicStateModel::empty(false));
}

bool DesktopMusicLinkCubit::shouldProcessMeetingEvents()
{
    const RoomSession& s = RoomSession::instance();
    // Either sign is enough, so events are still handled when only one of the two is set.
    return s.meetingUiActive || s.isMeeting();
}

void DesktopMusicLinkCubit::_applyMeetingMusicShared(const QJsonValue& payload, bool requireLinkMember)
{
    if (!shouldProcessMeetingEvents())
        return;
    // This test has to come before the strict parsing, which would reject a missing record and
    // leave the old music running.
    if (requireLinkMember) {
        const QJsonValue inner = payload.toObject().value(QStringLiteral("link"));
        if (inner.isUndefined() || inner.isNull()) {
            emitState(Kind::MusicLinkInitial, MusicStateModel::empty(true));
            return;
        }
    }
    const auto r = strictRecord(payload);
    if (!r) {
        consolePrint(QStringLiteral("[music] meeting music record ignored: fields missing or of another type"));
        return;
    }
    // Passing true for the meeting flag keeps the public room's copies out of this update.
    setMusicLink(r->link, r->userId, r->paused, r->startTime, r->pausePosition, true, r->mode);
}

void DesktopMusicLinkCubit::_applyMeetingMusicPaused(const QJsonValue& payload)
{
    if (!shouldProcessMeetingEvents())
        return;
    const auto r = strictRecord(payload);
    if (!r) {
        consolePrint(QStringLiteral("[music] meeting pause record ignored: fields missing or of another type"));
        return;
    }
    isPaused(r->link, r->userId, r->paused, r->startTime, r->pausePosition, r->mode);
}

void DesktopMusicLinkCubit::_applyMeetingMicOff()
{
    if (!shouldProcessMeetingEvents())
        return;
    emitState(Kind::MusicLinkInitial, MusicStateModel::empty(true));
}
