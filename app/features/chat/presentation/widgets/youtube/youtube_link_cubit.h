#pragma once
// The one shared video of the run: turns the server's video events into the record the floating
// player draws, sends the owner's close, pause and resume requests, and keeps the public room's
// video aside while a meeting window covers the public room. Positions are seconds.

#include "features/chat/presentation/bloc/room_services.h"
#include "features/chat/presentation/widgets/youtube/youtube_state_model.h"

#include <QtCore/QJsonValue>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

class RealChatRepo;
class ServiceManager;

class DesktopYoutubeLinkCubit : public QObject, public YoutubeLinkCubit {
    Q_OBJECT
public:
    // The player reacts to YoutubePaused; the other readers only to the record.
    enum class Kind { YoutubeLinkInitial, YoutubePaused };

    // Subscribes the six handlers once, for the life of the holder.
    DesktopYoutubeLinkCubit(std::shared_ptr<RealChatRepo> repo, std::shared_ptr<ServiceManager> services,
                            QObject* parent = nullptr);
    ~DesktopYoutubeLinkCubit() override;

    // The app-wide holder; built on first use from the service locator's socket owner.
    static std::shared_ptr<DesktopYoutubeLinkCubit> instance();
    static void setInstance(std::shared_ptr<DesktopYoutubeLinkCubit> cubit);

    const YoutubeStateModel& youtubeState() const { return m_state; }
    Kind kind() const { return m_kind; }
    const std::optional<YoutubeStateModel>& lastRegularRoomState() const { return m_lastRegular; }
    const std::optional<YoutubeStateModel>& deferredRegularRoomState() const { return m_deferredRegular; }

    // YoutubeLinkCubit
    void setYoutubeLink(const QString& link, const QString& userId, bool paused, bool isMeeting, bool isAudioOnly,
                        std::optional<qint64> startedAt, std::optional<double> pausePosition) override;
    void closeVideo(bool isMeeting, bool isAudioOnly) override;
    void _clearRegularRoomState() override;
    std::optional<QString> link() const override { return m_state.isPlayable() ? m_state.link : std::nullopt; }
    QString userId() const override { return m_state.userId.value_or(QString()); }
    bool isAudioOnly() const override { return m_state.isAudioOnly; }
    bool isMeetingRecord() const override { return m_state.isMeeting; }
    void clearMeetingRoomState() override;

    void isPaused(const QString& link, const QString& userId, bool paused, bool isAudioOnly,
                  std::optional<qint64> startedAt, std::optional<double> pausePosition);
    void pauseVideo();
    void resumeVide();
    void suspendRegularRoomPlaybackForMeeting(const QStringList& speakers);
    void resumeRegularRoomPlaybackAfterMeeting(const QStringList& speakers);

    // Event handlers, public so that the socket layer and tests reach them alike.
    void _applyRegularEvent(const QJsonValue& payload, Kind kind);
    void _applyRegularMicOff();
    void _applyMeetingShared(const QJsonValue& payload);
    void _applyMeetingPaused(const QJsonValue& payload);

signals:
    // Every emission, also of an equal record.
    void stateChanged();

private:
    void emitState(Kind kind, const YoutubeStateModel& record);
    void emitCleared();
    void deferRegular(const YoutubeStateModel& record);
    void requestPause(bool paused);
    static bool ownerHasMic(const YoutubeStateModel& record, const QStringList& speakers);

    std::shared_ptr<RealChatRepo> m_repo;
    std::shared_ptr<ServiceManager> m_services;
    YoutubeStateModel m_state;
    Kind m_kind = Kind::YoutubeLinkInitial;
    std::optional<YoutubeStateModel> m_lastRegular;
    std::optional<YoutubeStateModel> m_deferredRegular;
};
