#pragma once
// One entry into the room's meeting from the public room: answers the invitation, leaves the public
// microphone, connects the meeting socket with the meeting query, waits for the meeting's answer,
// then parks the public room (its shared video and music, its media client, the own status) and
// opens the meeting window; when that window closes it restores the public room. The public-room
// side is reached through MeetingEntryHost, so that the order of the steps is one place.

#include "core/functions/result.h"
#include "core/model/setting_model.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "features/meeting_entry/meeting_entry_query.h"

#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>

// What the entry drives in the public room and around it.
class MeetingEntryHost {
public:
    virtual ~MeetingEntryHost() = default;

    // --- what the query is made of ---
    virtual QFuture<QList<SettingModel>> generalSettings() = 0;
    virtual QFuture<Result<QString>> installId() = 0;
    virtual QFuture<std::optional<QString>> deviceKey() = 0;
    // Every input but ps, the password, the install id and the device key.
    virtual MeetingEntryInputs publicInputs() = 0;
    // The meetingRef of the room in the public entry answer; the route argument of the entry dialog.
    virtual QString publicAnswerMeetingRef() = 0;
    virtual QString displayName() = 0;
    // Whether the socket that answers invitations now is the meeting socket.
    virtual bool answersOnMeetingSocket() = 0;

    // --- entering ---
    virtual QFuture<void> leavePublicMic() = 0;
    // Opens the meeting socket through the meeting controller; started runs with every "started".
    virtual void connectMeeting(const SocketQuery& query, std::function<void(const QJsonValue&)> started) = 0;

    // --- parking the public room ---
    virtual void keepMeetingAnswer(const EnterModel& answer) = 0;
    virtual void showFirstPage() = 0;
    virtual void suspendSharedVideo() = 0;
    virtual void suspendSharedMusic() = 0;
    virtual bool hasMediaClient() = 0;
    virtual QFuture<void> suspendRemotePlayback() = 0;
    virtual void closeMediaClient() = 0;
    // Keeps the own status and shows "busy" (2) locally; nothing is sent.
    virtual void markBusy() = 0;
    // Opens the meeting window; closed runs once when it is gone: returned is true when it was
    // popped back to the public room, false when the navigation was reset (a ban or a kick).
    virtual void openMeetingWindow(const QVariantMap& arguments, const EnterModel& answer,
                                   std::function<void(bool returned)> closed) = 0;

    // --- restoring it ---
    // Puts the kept status back and publishes it ("change-user").
    virtual void restoreStatus() = 0;
    virtual void resumeSharedVideo() = 0;
    virtual void resumeSharedMusic() = 0;
    virtual void resumeRemotePlayback() = 0;
    virtual QFuture<void> clearPublicMic() = 0;
    virtual void rejoinMediaClient() = 0;
    virtual void restoreWindowColour() = 0;
    virtual bool meetingUiActive() = 0;
    // Changes whenever the public room is entered or left.
    virtual quint64 publicGeneration() = 0;
};

class MeetingEntryFlow : public QObject {
    Q_OBJECT
public:
    enum class Phase {
        Idle,      // nothing running, or the last entry failed
        Entering,  // from the press until the meeting answers
        Waiting,   // the meeting is locked: a supervisor must let the user in
        InMeeting, // the meeting window is open
        Done,      // the window closed and the public room was given back
    };
    Q_ENUM(Phase)

    MeetingEntryFlow(MeetingEntryKind kind, std::shared_ptr<MeetingEntryHost> host, std::shared_ptr<RealChatRepo> repo,
                     QObject* parent = nullptr);
    ~MeetingEntryFlow() override;

    Phase phase() const { return m_phase; }
    bool isRunning() const { return m_phase == Phase::Entering || m_phase == Phase::Waiting; }
    MeetingEntryKind kind() const { return m_kind; }

    // Starts an entry; does nothing while one runs or the meeting is open.
    void enter(const QString& meetingPassword);
    // The invitation was refused: "invite-response" {"value": 0}.
    void refuse();
    // Gives up a running entry and leaves the meeting socket.
    void cancel();

    // The second "u-reconnect" after the return, when no meeting window is open by then.
    int secondReconnectMs = 450;

signals:
    void phaseChanged();
    // The meeting keeps the user waiting; lockMessage is the meeting's own text, may be empty.
    void waiting(const QString& lockMessage);
    // The meeting refused the entry (wrong password, ban, error); the socket was left.
    void refused(const QString& text);
    // The entry could not be prepared; shown as a toast.
    void failed(const QString& text);
    // The meeting window is about to open: the dialogs that led here close.
    void meetingOpened();
    // The public room was given back (or could not be, after a ban): the flow is over.
    void finished();

private:
    void setPhase(Phase phase);
    void connectWith(const QString& meetingPassword, int ps, const QString& installId);
    void listenForRefusals();
    void refuse(const QJsonValue& payload);
    void onStarted(quint64 attempt, const QJsonValue& payload);
    void park(const EnterModel& answer);
    void onWindowClosed(bool returned);
    void finish();

    MeetingEntryKind m_kind;
    std::shared_ptr<MeetingEntryHost> m_host;
    std::shared_ptr<RealChatRepo> m_repo;
    ServiceManager m_services;
    Phase m_phase = Phase::Idle;
    quint64 m_attempt = 0;
    bool m_started = false;       // "started" opens the window once per entry
    bool m_roomListeners = false; // the room socket's handlers of an invitation are in place
    quint64 m_publicGeneration = 0;
};
