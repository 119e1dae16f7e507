#pragma once
// The controller of the meeting beside the public room: the one room controller set up with the
// meeting's variant (its socket, slots, room id, subscriptions and policies). It adds no logic of
// its own, so that the room and the meeting cannot drift apart.

#include "features/chat/presentation/bloc/chat_bloc.h"

class MeetingBloc : public ChatBloc {
public:
    MeetingBloc(std::shared_ptr<VolumeBloc> volumeBloc, std::shared_ptr<SendImgUseCase> sendImgUseCase,
                std::shared_ptr<ChangeRoomMeetingPassword> changeRoomMeetingPassword,
                std::shared_ptr<AdminCommandsUseCase> adminCommandsUseCase,
                std::shared_ptr<SetRoomDetailsUseCase> setRoomDetailsUseCase,
                std::shared_ptr<CurrentPageCubit> currentPageCubit, std::shared_ptr<RealChatRepo> realChatRepo,
                std::shared_ptr<YoutubeLinkCubit> youtubeLinkCubit, std::shared_ptr<SpeakerCubit> speakerCubit,
                std::shared_ptr<PrivateChatBloc> privateChatBloc, RoomServices services = {},
                Timings timings = Timings(), QObject* parent = nullptr);
};
