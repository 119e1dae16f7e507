#pragma once
// One shared music of the public room or of its meeting, as the chat server announces it. Times
// are milliseconds: startTime since the epoch, pausePosition into the file.

#include "features/chat/presentation/bloc/room_services.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

using MusicPlaybackMode = MusicLinkCubit::PlaybackMode;

QString musicPlaybackModeCode(MusicPlaybackMode mode);
MusicPlaybackMode musicPlaybackModeFromCode(const QJsonValue& code);
// "MusicPlaybackMode.<name>", for log lines only.
QString musicPlaybackModeText(MusicPlaybackMode mode);

struct MusicStateModel {
    std::optional<QString> link;
    std::optional<QString> userId;
    std::optional<bool> paused;
    std::optional<qint64> startTime;
    std::optional<qint64> pausePosition;
    bool isServer = false;
    bool isMeeting = false;
    MusicPlaybackMode playbackMode = MusicPlaybackMode::single;

    bool hasLink() const { return link && !link->isEmpty(); }
    bool isPaused() const { return paused.value_or(false); }

    // The record that shows no music; isMeeting tells which room was cleared.
    static MusicStateModel empty(bool isMeeting = false);

    // The form carried inside other records; neither flag is written nor read.
    QJsonObject toJson() const;
    static MusicStateModel fromJson(const QJsonObject& json);
    QJsonObject toDiagnosticsJson(const std::optional<QString>& stateType = std::nullopt,
                                  const std::optional<QJsonObject>& deferredRegularRoomState = std::nullopt,
                                  const std::optional<QJsonObject>& lastRegularRoomState = std::nullopt) const;

    bool operator==(const MusicStateModel&) const = default;
};
