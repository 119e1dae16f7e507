#pragma once
// The short-sound player of the run (a room's custom microphone sound and the like): one libmpv
// player reused for every sound; each call replaces what was playing and delivers the sound's
// length once the player knows it.
//
// MORVEX_AUDIO_OUTPUT in the environment picks libmpv's audio output ("null" on machines with
// no sound card, as in tests).

#include "core/functions/result.h"

#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

class MpvPlayer;
template <typename T>
class QPromise;
class QTimer;

class MorvexAudioPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr int kDurationWaitMs = 10000;

    static MorvexAudioPlayer& instance();

    explicit MorvexAudioPlayer(QObject* parent = nullptr);
    ~MorvexAudioPlayer() override;

    // A sound whose address came from the server or another member: an http(s) address, or a
    // path under the REST base. Anything else (local files, other protocols) is refused.
    // Delivers the length in whole milliseconds, or 0 when the player reports none within
    // kDurationWaitMs; fails when the sound cannot be opened or played.
    QFuture<Result<qint64>> playAudio(const QString& address);
    // A sound file of the program's own on disk.
    QFuture<Result<qint64>> playLocalAudio(const QString& filePath);

    // The underlying player, for views and tests that follow its position.
    MpvPlayer& player();

private:
    struct Request;
    QFuture<Result<qint64>> start(const QString& logFile, const std::function<bool(MpvPlayer&)>& open);
    void succeed(qint64 durationMs);
    void fail(const QString& error);
    void finishReplaced();

    std::unique_ptr<MpvPlayer> m_player;
    std::unique_ptr<Request> m_request;
};
