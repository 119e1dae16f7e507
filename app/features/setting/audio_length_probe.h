#pragma once
// Measures how long a local sound file plays, for the microphone entry sound's 15-second limit.

#include "core/functions/result.h"

#include <QtCore/QFuture>
#include <QtCore/QString>

#include <optional>

class AudioLengthProbe {
public:
    virtual ~AudioLengthProbe() = default;
    // The length in milliseconds; nothing when the file gives no length (not a sound, or no
    // report in time). A failure means the probe itself could not run.
    virtual QFuture<Result<std::optional<qint64>>> measure(const QString& filePath) = 0;
};

// Opens the file in a new, silent libmpv player that lives only for one measurement and takes
// the first non-zero duration it reports.
class MpvAudioLengthProbe : public AudioLengthProbe {
public:
    static constexpr int kWaitMs = 10000;
    explicit MpvAudioLengthProbe(int waitMs = kWaitMs) : m_waitMs(waitMs) {}
    QFuture<Result<std::optional<qint64>>> measure(const QString& filePath) override;

private:
    int m_waitMs;
};
