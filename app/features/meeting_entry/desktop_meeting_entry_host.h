#pragma once
// The entry's public-room side in the running program: the public room controller the room views
// bind to, the meeting controller, the shared-media holders, the public media client and the
// navigation that shows the meeting window.

#include "features/meeting_entry/meeting_entry_flow.h"

#include <QtCore/QPointer>

#include <memory>

class ChatBloc;

class DesktopMeetingEntryHost : public MeetingEntryHost {
public:
    static inline const QString kMeetingRoute = QStringLiteral("/meeting");

    // publicRoom: the controller of the public room (none for an entry from the lobby);
    // meetingRoom gives the meeting controller, asked once per entry.
    DesktopMeetingEntryHost(ChatBloc* publicRoom, std::function<std::shared_ptr<ChatBloc>()> meetingRoom);

    // The run's meeting controller as the service container holds it now: a room controller
    // configured as a meeting. Never cached here, so a new registration is always the one used.
    static std::shared_ptr<ChatBloc> sharedMeetingController();

    // The meeting controller of this entry: taken on first use and kept until the entry is over.
    ChatBloc* meeting();

    QFuture<QList<SettingModel>> generalSettings() override;
    QFuture<Result<QString>> installId() override;
    QFuture<std::optional<QString>> deviceKey() override;
    MeetingEntryInputs publicInputs() override;
    QString publicAnswerMeetingRef() override;
    QString displayName() override;
    bool answersOnMeetingSocket() override;
    QFuture<void> leavePublicMic() override;
    void connectMeeting(const SocketQuery& query, std::function<void(const QJsonValue&)> started) override;
    void keepMeetingAnswer(const EnterModel& answer) override;
    void showFirstPage() override;
    void suspendSharedVideo() override;
    void suspendSharedMusic() override;
    bool hasMediaClient() override;
    QFuture<void> suspendRemotePlayback() override;
    void closeMediaClient() override;
    void markBusy() override;
    void openMeetingWindow(const QVariantMap& arguments, const EnterModel& answer,
                           std::function<void(bool returned)> closed) override;
    void restoreStatus() override;
    void resumeSharedVideo() override;
    void resumeSharedMusic() override;
    void resumeRemotePlayback() override;
    QFuture<void> clearPublicMic() override;
    void rejoinMediaClient() override;
    void restoreWindowColour() override;
    bool meetingUiActive() override;
    quint64 publicGeneration() override;

private:
    QPointer<ChatBloc> m_public;
    std::function<std::shared_ptr<ChatBloc>()> m_makeMeeting;
    std::shared_ptr<ChatBloc> m_meeting;
    int m_keptStatus = 0;
};
