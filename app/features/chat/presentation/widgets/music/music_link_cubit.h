#pragma once
// The one shared music of the run: turns the server's music events of both chat sockets into the
// record the floating players draw, sends the owner's pause, resume and close requests, and keeps
// the public room's music aside while a meeting window covers the public room.

#include "features/chat/presentation/widgets/music/music_state_model.h"

#include <QtCore/QJsonObject>
#include <QtCore/QObject>

#include <functional>
#include <memory>
#include <optional>

class RealChatRepo;
class ServiceManager;

// The service locator's socket owner, for a shared-media holder built on first use; null, with a
// console line naming the holder, when there is none.
std::shared_ptr<RealChatRepo> sharedMediaChatRepo(const QString& holder);

class DesktopMusicLinkCubit : public QObject, public MusicLinkCubit {
    Q_OBJECT
public:
    // The kind shows only in diagnostics; readers decide from the record's paused flag.
    enum class Kind { MusicLinkInitial, MusicPaused };

    // Subscribes the eight music handlers once, for the life of the holder.
    DesktopMusicLinkCubit(std::shared_ptr<RealChatRepo> repo, std::shared_ptr<ServiceManager> services,
                          QObject* parent = nullptr);
    ~DesktopMusicLinkCubit() override;

    // The app-wide holder; built on first use from the service locator's socket owner.
    static std::shared_ptr<DesktopMusicLinkCubit> instance();
    static void setInstance(std::shared_ptr<DesktopMusicLinkCubit> cubit);

    const MusicStateModel& widgetMusicState() const { return m_state; }
    Kind kind() const { return m_kind; }
    QString kindName() const;
    const std::optional<MusicStateModel>& lastRegularRoomState() const { return m_lastRegular; }
    const std::optional<MusicStateModel>& deferredRegularRoomState() const { return m_deferredRegular; }

    // MusicLinkCubit
    void setMusicLink(const QString& link, const QString& userId, bool paused, qint64 startTime,
                      qint64 pausePosition, bool isMeeting, PlaybackMode mode = PlaybackMode::single) override;
    void closeMusic(bool isMeeting) override;
    std::optional<QString> link() const override { return m_state.hasLink() ? m_state.link : std::nullopt; }
    QString userId() const override { return m_state.userId.value_or(QString()); }
    bool isMeetingRecord() const override { return m_state.isMeeting; }

    void isPaused(const QString& link, const QString& userId, bool paused, qint64 startTime, qint64 pausePosition,
                  PlaybackMode mode);
    // Positions in milliseconds.
    void pauseMusic(qint64 positionMs, bool isMeeting);
    void resumeMusic(qint64 positionMs, bool isMeeting);
    void clearMeetingStateIfActive() override;
    void suspendRegularRoomPlaybackForMeeting();
    void resumeRegularRoomPlaybackAfterMeeting();
    // For the meeting dialogs when the meeting window closes: the resume at once, and once more
    // after kMeetingRecheckMs in case the window was still closing.
    static constexpr int kMeetingRecheckMs = 450;
    void resumeAfterMeetingClosed(const std::function<void(int ms, std::function<void()>)>& after);
    QJsonObject diagnosticsSnapshot() const;

    // Event handlers, public so that the socket layer and tests reach them alike.
    void _applyRegularMusicEvent(const QJsonValue& payload);
    void _applyRegularMicOff();
    void _applyMeetingMusicShared(const QJsonValue& payload, bool requireLinkMember);
    void _applyMeetingMusicPaused(const QJsonValue& payload);
    void _applyMeetingMicOff();

signals:
    // Every emission, also of an equal record.
    void stateChanged();

private:
    void emitState(Kind kind, const MusicStateModel& record);
    void emitByPaused(const MusicStateModel& record);
    void requestPause(qint64 positionMs, bool isMeeting, bool paused);
    static bool shouldProcessMeetingEvents();
    static MusicStateModel regularStateFromData(const QJsonValue& payload);

    std::shared_ptr<RealChatRepo> m_repo;
    std::shared_ptr<ServiceManager> m_services;
    MusicStateModel m_state;
    Kind m_kind = Kind::MusicLinkInitial;
    std::optional<MusicStateModel> m_lastRegular;
    std::optional<MusicStateModel> m_deferredRegular;
};
