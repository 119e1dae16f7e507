/*
 * Turns a JSON playback code into a mode; a non-string, a missing value or an unknown string gives
 * single.
 */
#include "features/chat/presentation/bloc/room_services.h"

MusicLinkCubit::PlaybackMode MusicLinkCubit::musicPlaybackModeFromCode(const QJsonValue& code)
{
    if (code.isString()) {
        if (code.toString() == QLatin1String("repeat_one"))
            return PlaybackMode::repeatOne;
        if (code.toString() == QLatin1String("play_all"))
            return PlaybackMode::playAll;
    }
    return PlaybackMode::single;
}
