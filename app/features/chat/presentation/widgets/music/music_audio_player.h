#pragma once
// What the floating music player needs of an audio player: the libmpv one in the program, a fake
// in tests. Positions are milliseconds.

#include <QtCore/QString>

#include <functional>
#include <optional>

class MusicAudioPlayer {
public:
    enum class ProcessingState { idle, loading, ready, completed };
    static QString processingStateName(ProcessingState state);

    virtual ~MusicAudioPlayer() = default;

    // done runs once, with an error text when the file could not be opened.
    virtual void load(const QString& url, std::function<void(const std::optional<QString>& error)> done) = 0;
    virtual void setLoopOne(bool loop) = 0;
    virtual void seek(qint64 positionMs) = 0;
    // An error text when playing could not start.
    virtual std::optional<QString> play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void setVolume(double volume) = 0;

    virtual qint64 positionMs() const = 0;
    virtual std::optional<qint64> durationMs() const = 0;
    virtual bool playing() const = 0;
    virtual ProcessingState processingState() const = 0;
    virtual double volume() const = 0;

    // Every change of playing or processing state; errors of playback as text.
    std::function<void(bool playing, ProcessingState state)> onState;
    std::function<void(const QString& error)> onError;
};
