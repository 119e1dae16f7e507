#pragma once
// The floating music player's audio player over libmpv. Shared addresses are played only from
// http(s) or the service's relative paths; files are opened paused, so that the first position is
// set before anything is heard.

#include "features/chat/presentation/widgets/music/music_audio_player.h"

#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <memory>

class MpvPlayer;

class MpvMusicAudioPlayer : public QObject, public MusicAudioPlayer {
    Q_OBJECT
public:
    // audioOutput: libmpv's "ao" ("null" in tests); serviceBase resolves relative paths.
    MpvMusicAudioPlayer(const QString& audioOutput, const QUrl& serviceBase, QObject* parent = nullptr);
    ~MpvMusicAudioPlayer() override;

    void load(const QString& url, std::function<void(const std::optional<QString>& error)> done) override;
    void setLoopOne(bool loop) override;
    void seek(qint64 positionMs) override;
    std::optional<QString> play() override;
    void pause() override;
    void stop() override;
    void setVolume(double volume) override;

    qint64 positionMs() const override;
    std::optional<qint64> durationMs() const override;
    bool playing() const override;
    ProcessingState processingState() const override { return m_state; }
    double volume() const override;

private:
    void finishLoad(const std::optional<QString>& error);
    void report();

    std::unique_ptr<MpvPlayer> m_mpv;
    bool m_ready = false;
    bool m_playing = false;
    ProcessingState m_state = ProcessingState::idle;
    std::function<void(const std::optional<QString>&)> m_loadDone;
};
