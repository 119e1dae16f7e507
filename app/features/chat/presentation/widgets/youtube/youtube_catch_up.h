#pragma once
// A player that becomes ready while the room's video runs catches up with the room: when the
// shared record is more than 1 s in, it seeks 2 s later to where the record then says the video
// is, in whole seconds. A paused server record starts paused.

#include "features/chat/presentation/widgets/youtube/youtube_state_model.h"

#include <functional>
#include <memory>

struct YoutubeCatchUp {
    static constexpr int kDelayMs = 2000;

    std::function<qint64()> now;
    std::function<void(int ms, std::function<void()>)> after;
    // The holder's record at the moment it is read.
    std::function<YoutubeStateModel()> record;
    std::function<void(int seconds)> seek;

    // Returns whether the first play is to be paused. Nothing happens once alive has expired.
    bool onControllerReady(const std::weak_ptr<bool>& alive) const;
};
