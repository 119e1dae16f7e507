/*
 * Decides for a newly ready player whether to seek after the room and whether to pause its first
 * play.
 */
#include "features/chat/presentation/widgets/youtube/youtube_catch_up.h"

#include <cmath>

bool YoutubeCatchUp::onControllerReady(const std::weak_ptr<bool>& alive) const
{
    const YoutubeStateModel r = record();
    const double position = r.currentPosition(now());
    const bool pauseOnFirstPlay = r.paused.value_or(false) && r.isServer;
    if (position > 1.0 && r.isServer) {
        // The delayed call needs its own copy of the functions, since the caller's object may be
        // gone when it runs.
        const auto self = *this;
        after(kDelayMs, [self, alive] {
            if (!alive.lock())
                return;
            self.seek(int(std::floor(self.record().currentPosition(self.now()))));
        });
    }
    return pauseOnFirstPlay;
}
