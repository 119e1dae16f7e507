#pragma once
// The logic of one floating music player: plays the shared file in step with the owner (position
// from the record's start time and pause position), follows pause, resume and new links, keeps
// updates that arrive during the first load, drives the owner's speaking pulse and, for the owner
// of a play-all queue, uploads and shares the next track when one ends.

#include "core/functions/result.h"
#include "features/chat/presentation/widgets/music/music_audio_player.h"
#include "features/chat/presentation/widgets/music/music_state_model.h"

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class DesktopMusicLinkCubit;
struct MusicPlaybackQueueSession;
class MusicSelectionResult;

class MusicFloatingController : public QObject {
    Q_OBJECT
public:
    static constexpr int kAdvanceDelayMs = 1000;
    static constexpr int kAdvanceStepMs = 250;
    static constexpr int kAdvanceMaxSteps = 120;
    static constexpr int kAdvanceGuardMs = 5000;
    static constexpr int kPulseMs = 300;

    using UploadDone = std::function<void(const Result<QString>&)>;

    // Everything outside the player, so that tests can drive time, uploads and sockets.
    struct Hooks {
        std::function<qint64()> now;                                 // ms since the epoch
        std::function<void(int ms, std::function<void()>)> after;     // one-shot timer
        std::function<std::optional<QString>(bool isMeeting)> currentUserId;
        std::function<std::optional<QString>(bool isMeeting)> currentUsername;
        std::function<std::optional<QString>(bool isMeeting)> currentToken;
        std::function<QStringList(bool isMeeting)> speakerQueue;      // user ids on the microphone
        std::function<std::optional<QString>(bool isMeeting, const QString& userId)> usernameOf;
        // Uploads a local file; no hook means uploads fail.
        std::function<void(const QString& path, const QString& token, const QVariantMap& context, UploadDone done)>
            upload;
        // "share-music" on the socket of isMeeting; no hook means no service manager.
        std::function<void(const QJsonObject& payload, bool isMeeting)> shareMusic;
        // The owner's speaking level for the avatar pulse.
        std::function<void(const QString& username, double level)> volumeChange;
        std::function<void(const QString& line)> log;
        // The search button: a song and how it plays, none when cancelled.
        std::function<void(std::function<void(const std::optional<MusicSelectionResult>&)> done)> pickSong;
        // The search button's upload, under a progress dialog that stays up until done is called;
        // no hook means uploads fail.
        std::function<void(const QString& path, const QString& token, const QVariantMap& context, UploadDone done)>
            uploadWithProgress;
        // The grey notice of a failed upload.
        std::function<void(const QString& text)> toast;

        static Hooks desktop(QObject* context);
    };

    MusicFloatingController(std::unique_ptr<MusicAudioPlayer> player, std::shared_ptr<DesktopMusicLinkCubit> cubit,
                            Hooks hooks, const MusicStateModel& initial, bool speakerOff, QObject* parent = nullptr);
    ~MusicFloatingController() override;

    // A new record from the holder.
    void update(const MusicStateModel& record);
    // The room speaker was switched on or off.
    void setSpeakerOff(bool off);

    // The owner's bar.
    void closeTapped();
    void playPauseTapped();
    // The owner's search: picks a new song, uploads it and shares it with the room. The player
    // itself changes only when the room's record brings the new link.
    void searchTapped();
    bool isUploading() const { return m_isUploading; }

    // The play-all steps.
    void _handleActiveMusicBroadcast(const QString& url);
    void _handlePlaybackCompleted();

    qint64 _safePlaybackPosition(qint64 ms) const;
    bool hasControl() const;

    const MusicStateModel& shown() const { return m_shown; }
    bool isInit() const { return m_isInit; }
    bool isPlayingFlag() const { return m_isPlayingFlag; }
    bool isMuted() const { return m_isMuted; }
    bool hasPendingState() const { return m_pending.has_value(); }
    const std::optional<QString>& currentUrl() const { return m_currentUrl; }
    MusicAudioPlayer* player() const { return m_player.get(); }
    QVariantMap floatingPlayerSnapshot() const;
    // The search's diagnostics: who searches where, and the state of the player and the holder.
    QVariantMap searchDiagnosticsContext() const;
    QVariantMap uploadDiagnosticsSnapshot() const;

signals:
    void playingChanged();
    void shownChanged();

private:
    void log(const QString& line) const;
    void initPlayer();
    void applyPendingState();
    void applyStateToPlayer();
    void applyPlaybackMode();
    void applySpeakerVolume();
    void startPlayback(const QString& tag);
    void loadUpdatedUrl(const QString& url);
    void onPlayerState(bool playing, MusicAudioPlayer::ProcessingState state);
    void pulseTick(int generation);
    void resolveOwnerUsername();
    void uploadPickedSong(const MusicSelectionResult& selection, const QVariantMap& context);

    MusicPlaybackQueueSession* currentQueueSession() const;
    bool isSameQueueSession(int queueSessionId) const;
    void prepareNextTrack(int queueSessionId, std::function<void()> done = {});
    void advanceToNextTrack(int queueSessionId);
    void waitForPrepared(int queueSessionId, int step);
    void shareAdvance(int queueSessionId);

    std::unique_ptr<MusicAudioPlayer> m_player;
    std::shared_ptr<DesktopMusicLinkCubit> m_cubit;
    Hooks m_hooks;
    MusicStateModel m_shown;
    std::optional<MusicStateModel> m_pending;
    std::optional<QString> m_currentUrl;
    bool m_isInit = false;
    bool m_isPlayingFlag = false;
    bool m_isMuted = false;
    bool m_isUploading = false;
    std::optional<QString> m_lastCompletedUrl;
    std::optional<int> m_lastCompletedQueueSessionId;
    std::optional<QString> m_ownerUsername;
    int m_pulseGeneration = 0;
    bool m_pulseRunning = false;
    bool m_pulseHigh = true;
    int m_loadGeneration = 0;
    // Lets delayed work see that the player is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
