/*
 * Takes the user from the public room into a meeting and back through a chain of asynchronous host
 * calls, steered by one phase and one attempt number. enter() gathers the settings and install id,
 * connectWith() leaves the microphone and opens the meeting socket, and the first readable
 * "started" answer reaches park(), which opens the window. onWindowClosed() then restores the
 * public room and finish() ends the flow. A refusal or cancel() goes back to Idle, from where
 * enter() may run again, while Done is final.
 */
#include "features/meeting_entry/meeting_entry_flow.h"

#include "core/functions/console.h"
#include "features/chat/data/socket/device_session_service.h"
#include "core/localization/localization.h"

#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

// m_repo is declared before m_services, so it copies the pointer before repo is moved from.
// Swapping the two members in the class would let m_repo be built from a moved-from pointer.
MeetingEntryFlow::MeetingEntryFlow(MeetingEntryKind kind, std::shared_ptr<MeetingEntryHost> host,
                                   std::shared_ptr<RealChatRepo> repo, QObject* parent)
    : QObject(parent), m_kind(kind), m_host(std::move(host)), m_repo(repo), m_services(std::move(repo))
{
}

MeetingEntryFlow::~MeetingEntryFlow()
{
    // A dialog closed during its entry takes the half-open meeting socket with it.
    if (isRunning())
        m_services.stopService(true);
}

void MeetingEntryFlow::setPhase(Phase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

void MeetingEntryFlow::enter(const QString& meetingPassword)
{
    if (isRunning() || m_phase == Phase::InMeeting || m_phase == Phase::Done)
        return;
    m_started = false;
    // Each step that carries an entry forward compares this number with m_attempt. If entry 1 is
    // cancelled (m_attempt 2) and a new one starts (3), a late settings answer of entry 1 stops,
    // although isRunning() is true again.
    const quint64 attempt = ++m_attempt;
    setPhase(Phase::Entering);
    QPointer<MeetingEntryFlow> self(this);
    m_host->generalSettings().then(this, [self, attempt, meetingPassword](const QList<SettingModel>& settings) {
        if (!self || attempt != self->m_attempt || !self->isRunning())
            return;
        const int ps = meeting_entry::privateStatusFlag(settings);
        self->m_host->installId().then(self, [self, attempt, meetingPassword, ps](const Result<QString>& id) {
            if (!self || attempt != self->m_attempt || !self->isRunning())
                return;
            if (id.isFailure()) {
                // The waiting view stays; its dismiss ends it.
                consolePrint(QStringLiteral("[MEETING] no install identifier: ") + id.error());
                return;
            }
            self->connectWith(meetingPassword, ps, id.value());
        });
    });
}

void MeetingEntryFlow::connectWith(const QString& meetingPassword, int ps, const QString& installId)
{
    // Reads the number without raising it, because this is still the entry that enter() began.
    const quint64 attempt = m_attempt;
    m_services.inviteResponse(QJsonObject{{QStringLiteral("msg"), QStringLiteral("1")}}, m_host->answersOnMeetingSocket());
    QPointer<MeetingEntryFlow> self(this);
    m_host->leavePublicMic().then(this, [self, attempt, meetingPassword, ps, installId] {
        if (!self || attempt != self->m_attempt || !self->isRunning())
            return;
        self->m_host->deviceKey().then(self, [self, attempt, meetingPassword, ps, installId](const std::optional<QString>& device) {
            if (!self || attempt != self->m_attempt || !self->isRunning())
                return;
            // Read after the waits, so the query describes the public room as it is at connect
            // time. The four fields below are the ones the host does not fill.
            MeetingEntryInputs in = self->m_host->publicInputs();
            in.ps = ps;
            in.meetingPassword = meetingPassword;
            in.installId = installId;
            in.device = device;
            const SocketQuery query = meeting_entry::buildQuery(self->m_kind, in);
            DeviceSessionService::secureSocketAttrs(query)
                .then(self, [self, attempt](const SocketQuery& secured) {
                    if (!self || attempt != self->m_attempt || !self->isRunning())
                        return;
                    consolePrint(QStringLiteral("[MEETING] connecting the meeting socket"));
                    QPointer<MeetingEntryFlow> flow(self);
                    // The attempt travels with the handler because "started" can come again on
                    // later reconnects; onStarted() decides which one counts.
                    self->m_host->connectMeeting(secured, [flow, attempt](const QJsonValue& started) {
                        if (flow)
                            flow->onStarted(attempt, started);
                    });
                    self->listenForRefusals();
                })
                .onFailed(self, [self](const std::exception& e) {
                    if (!self)
                        return;
                    self->setPhase(Phase::Idle);
                    emit self->failed(QString::fromUtf8(e.what()));
                });
        });
    });
}

void MeetingEntryFlow::listenForRefusals()
{
    // Registered after the connect, which forgets the meeting socket's handlers.
    QPointer<MeetingEntryFlow> self(this);
    // One handler serves all refusal events. It goes through refuse(payload), which ignores them
    // unless an entry is running, so an "error" during an open meeting does not end it here.
    const auto refusal = [self](const QJsonValue& payload) {
        if (self)
            self->refuse(payload);
    };
    // The last argument picks the socket: true for the meeting socket, false for the room socket.
    m_repo->onEvent(this, QStringLiteral("error"), refusal, true);
    m_repo->onEvent(this, QStringLiteral("rejected"), refusal, true);
    m_repo->onEvent(this, QStringLiteral("error_meeting_chat_service"), refusal, true);
    // The entry keeps running while it waits, so a later "started" still opens the window and
    // cancel() still works. A repeated "room-wait" emits waiting() again with its current text,
    // though the phase no longer changes.
    m_repo->onEvent(this, QStringLiteral("room-wait"), [self](const QJsonValue& payload) {
        if (!self || !self->isRunning())
            return;
        const QJsonValue room = payload.toObject().value(QStringLiteral("room"));
        if (!room.isObject())
            return;
        self->setPhase(Phase::Waiting);
        emit self->waiting(room.toObject().value(QStringLiteral("lock_msg")).toString());
    }, true);
    // A retry after a refusal passes here again, and the flag keeps the room-socket handlers from
    // being registered a second time.
    if (m_kind == MeetingEntryKind::Invitation && !m_roomListeners) {
        // The server may answer an invitation's entry on the room socket; these stay for the
        // room socket's life, and act only while an entry runs.
        m_roomListeners = true;
        m_repo->onEvent(this, QStringLiteral("error"), refusal, false);
        m_repo->onEvent(this, QStringLiteral("error_meeting_chat_service"), refusal, false);
    }
}

void MeetingEntryFlow::refuse(const QJsonValue& payload)
{
    if (!isRunning())
        return;
    // Raised so that steps still pending for this entry no longer match. The phase is Idle before
    // refused() is emitted, so a slot may call enter() straight away.
    ++m_attempt;
    m_services.stopService(true);
    setPhase(Phase::Idle);
    const Localization* loc = Localization::current();
    emit refused(meeting_entry::refusalText(payload, loc && loc->locale() == QLatin1String("ar")));
}

// Only sends the answer to the invitation. Unlike the overload with a payload, it touches neither
// the phase nor the socket.
void MeetingEntryFlow::refuse()
{
    m_services.inviteResponse(QJsonObject{{QStringLiteral("value"), 0}}, m_host->answersOnMeetingSocket());
}

// Ends the entry silently: listeners see phaseChanged(), but neither refused() nor failed().
void MeetingEntryFlow::cancel()
{
    if (!isRunning())
        return;
    ++m_attempt;
    m_services.stopService(true);
    setPhase(Phase::Idle);
}

void MeetingEntryFlow::onStarted(quint64 attempt, const QJsonValue& payload)
{
    // A later "started" (after the meeting socket reconnected) only refreshes the meeting itself.
    if (attempt != m_attempt || m_started || !isRunning())
        return;
    const Result<EnterModel> answer = EnterModel::fromJson(payload);
    if (answer.isFailure()) {
        consolePrint(QStringLiteral("[MEETING] the meeting answer could not be read: ") + answer.error());
        // A null payload carries no message, so the user gets the generic refusal text.
        refuse(QJsonValue());
        return;
    }
    m_started = true;
    park(answer.value());
}

void MeetingEntryFlow::park(const EnterModel& answer)
{
    // From here isRunning() is false, so late refusals, cancel() and the destructor no longer stop
    // the meeting socket.
    setPhase(Phase::InMeeting);
    // Remembered to tell on return whether the user is still in the same stay in the public room.
    m_publicGeneration = m_host->publicGeneration();
    m_host->keepMeetingAnswer(answer);
    m_host->showFirstPage();
    m_host->suspendSharedVideo();
    m_host->suspendSharedMusic();
    QPointer<MeetingEntryFlow> self(this);
    // The answer is captured by value because this may run after park() has returned, when the
    // reference could be gone.
    const auto open = [self, answer] {
        if (!self)
            return;
        self->m_host->markBusy();
        emit self->meetingOpened();
        const QString roomId = self->m_kind == MeetingEntryKind::EntryDialog ? self->m_host->publicAnswerMeetingRef()
                                                                              : self->m_host->publicInputs().publicMeetingRef;
        const QVariantMap arguments{{QStringLiteral("roomId"), roomId},
                                    {QStringLiteral("display_name"), self->m_host->displayName()}};
        self->m_host->openMeetingWindow(arguments, answer, [self](bool returned) {
            if (self)
                self->onWindowClosed(returned);
        });
    };
    // With no media client there is nothing to wait for and the window opens at once. Otherwise
    // playback is suspended first, and only then is the client closed.
    if (!m_host->hasMediaClient()) {
        open();
        return;
    }
    m_host->suspendRemotePlayback().then(this, [self, open] {
        if (!self)
            return;
        self->m_host->closeMediaClient();
        open();
    });
}

void MeetingEntryFlow::onWindowClosed(bool returned)
{
    // The phase stays InMeeting during the whole restore, so enter() is blocked until finish().
    if (m_phase != Phase::InMeeting)
        return;
    // After a ban or a kick the user went home and the public room was left with the meeting.
    if (!returned || m_host->publicGeneration() != m_publicGeneration) {
        consolePrint(QStringLiteral("[MEETING] the meeting ended without a return to the public room"));
        finish();
        return;
    }
    m_host->restoreStatus();
    m_host->resumeSharedVideo();
    m_host->resumeSharedMusic();
    // Asked once, so that resuming playback and rejoining follow the same answer even if it
    // changes while the microphone is being cleared.
    const bool media = m_host->hasMediaClient();
    if (media)
        m_host->resumeRemotePlayback();
    QPointer<MeetingEntryFlow> self(this);
    m_host->clearPublicMic().then(this, [self, media] {
        if (!self)
            return;
        // The user may have left or changed the public room during the wait; rejoining would then
        // act on the wrong room.
        if (self->m_host->publicGeneration() != self->m_publicGeneration) {
            self->finish();
            return;
        }
        if (media)
            self->m_host->rejoinMediaClient();
        self->m_services.ureconnect();
        // With the default delay the second reconnect follows 450 ms after the first. It is
        // skipped if the room changed or a meeting is open again, but finish() runs in either
        // case.
        QTimer::singleShot(self->secondReconnectMs, self, [self] {
            if (!self)
                return;
            if (self->m_host->publicGeneration() == self->m_publicGeneration && !self->m_host->meetingUiActive()) {
                self->m_host->resumeSharedVideo();
                self->m_host->resumeSharedMusic();
                self->m_services.ureconnect();
            }
            self->finish();
        });
        self->m_host->restoreWindowColour();
    });
}

void MeetingEntryFlow::finish()
{
    setPhase(Phase::Done);
    emit finished();
}
