#pragma once
// Speaking times are stored as one integer, minutes x 100 + seconds (130 is 1:30; a value below 100
// is a number of seconds). These turn them into input-field and countdown texts and back.

#include <QtCore/QString>

#include <optional>

struct MicDuration {
    // "1.5" -> 130. Digits with an optional fraction, 0 to 1200 minutes; anything else gives nothing.
    static std::optional<qint64> parseMinutes(const QString& text);
    // 130 -> "1.5", 120 -> "2", 0 -> "00".
    static QString minutesText(qint64 stored);
    // 307 -> "05:07"; negative counts as 0.
    static QString countdownText(qint64 seconds);
};
