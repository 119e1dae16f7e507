#pragma once
// The room controller's calls into the games' floating buttons, for the program and for tests
// that drive the real room window: a new match shows the billiards button in the open room window
// (a button already there keeps its own action), leaving the room removes both games' buttons
// (leaving a meeting only the meeting's own),
// and the button opens the public room's billiards screen. Every call is also recorded.

#include "features/chat/presentation/bloc/recording_room_services.h"

class GamesRoomUi : public RecordingRoomUi {
public:
    using RecordingRoomUi::RecordingRoomUi;

    bool showBilliardsOverlay(bool isMeeting, std::function<void()> reopen) override;
    void removeBilliardsOverlay(bool meetingOnly) override;
    void removeLudoOverlay(bool meetingOnly) override;
    void openBilliardsScreen(bool isMeeting) override;
};
