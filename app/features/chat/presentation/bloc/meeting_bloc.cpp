/*
 * Builds the meeting's controller by handing every collaborator on to ChatBloc together with the
 * meeting variant; all behaviour comes from that base class.
 */
#include "features/chat/presentation/bloc/meeting_bloc.h"

// The shared pointers are taken by value and moved on, so they are empty by the time the body
// runs: code added there must not use these parameters. RoomVariant::meeting() is the one argument
// the caller does not choose.
MeetingBloc::MeetingBloc(std::shared_ptr<VolumeBloc> volumeBloc, std::shared_ptr<SendImgUseCase> sendImgUseCase,
                         std::shared_ptr<ChangeRoomMeetingPassword> changeRoomMeetingPassword,
                         std::shared_ptr<AdminCommandsUseCase> adminCommandsUseCase,
                         std::shared_ptr<SetRoomDetailsUseCase> setRoomDetailsUseCase,
                         std::shared_ptr<CurrentPageCubit> currentPageCubit, std::shared_ptr<RealChatRepo> realChatRepo,
                         std::shared_ptr<YoutubeLinkCubit> youtubeLinkCubit, std::shared_ptr<SpeakerCubit> speakerCubit,
                         std::shared_ptr<PrivateChatBloc> privateChatBloc, RoomServices services, Timings timings,
                         QObject* parent)
    : ChatBloc(RoomVariant::meeting(), std::move(volumeBloc), std::move(sendImgUseCase),
               std::move(changeRoomMeetingPassword), std::move(adminCommandsUseCase), std::move(setRoomDetailsUseCase),
               std::move(currentPageCubit), std::move(realChatRepo), std::move(youtubeLinkCubit),
               std::move(speakerCubit), std::move(privateChatBloc), std::move(services), timings, parent)
{
}
