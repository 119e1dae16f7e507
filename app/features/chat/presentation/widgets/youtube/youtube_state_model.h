#pragma once
// One shared video of the public room or of its meeting. startedAt is milliseconds since the epoch
// on the server's clock; pausePosition and every position here are seconds.

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

struct YoutubeStateModel {
    std::optional<QString> link;
    std::optional<QString> userId;
    std::optional<bool> paused;
    bool isServer = false;
    bool isMeeting = false;
    bool isAudioOnly = false;
    std::optional<qint64> startedAt;
    std::optional<double> pausePosition;

    bool isPlayable() const { return link && !link->isEmpty(); }
    // Seconds into the video now: the pause position while paused, else the time since startedAt.
    double currentPosition(qint64 nowMs) const;

    // The form carried inside other records; neither isServer nor isMeeting travels.
    QJsonObject toJson() const;
    static YoutubeStateModel fromJson(const QJsonObject& json);

    bool operator==(const YoutubeStateModel&) const = default;
};
