#pragma once

#include <QtCore/QString>

// Decides whether a short sound asked for again is really started again. In a busy room the
// message sound is asked for with every message, dozens a second in a burst; restarting it each
// time costs a file open, a decoder and an audio device set-up, and is heard as a stutter rather
// than as more sounds. So the same sound asked again within kMinRestartMs of its last start is
// left playing; any other sound starts at once.
class SoundRestartGate {
public:
    static constexpr qint64 kMinRestartMs = 150;

    // nowMs: a monotonic clock in milliseconds.
    bool allow(const QString& path, qint64 nowMs)
    {
        if (m_started && path == m_lastPath && nowMs - m_lastStartMs < kMinRestartMs && nowMs >= m_lastStartMs)
            return false;
        m_started = true;
        m_lastPath = path;
        m_lastStartMs = nowMs;
        return true;
    }

    // After a stop nothing is playing, so the next ask starts.
    void reset() { m_started = false; }

private:
    bool m_started = false;
    QString m_lastPath;
    qint64 m_lastStartMs = 0;
};
