#pragma once
// A member of the test backend's room for the video tests: its own socket and its own video holder.

#include "room_member.h"

#include "features/chat/presentation/widgets/youtube/youtube_link_cubit.h"

struct YoutubeMember : RoomMember {
    std::shared_ptr<DesktopYoutubeLinkCubit> cubit;

    bool enter(const QString& name)
    {
        cubit = std::make_shared<DesktopYoutubeLinkCubit>(repo, services);
        return enterAs(name);
    }
};
