/*
 * Hands each room request first to the recording base class and then to the manager that changes
 * the real window, so a call is already recorded when its effect happens.
 */
#include "features/games/billiards/games_room_ui.h"

#include "features/games/billiards/billiards_overlay_manager.h"
#include "features/games/billiards/billiards_room_link.h"
#include "features/games/ludo/ludo_overlay_manager.h"

bool GamesRoomUi::showBilliardsOverlay(bool isMeeting, std::function<void()> reopen)
{
    // The recorder gets an empty callback; reopen itself is moved on to the manager, whose result
    // is the one the caller receives.
    RecordingRoomUi::showBilliardsOverlay(isMeeting, {});
    // No view given: the button floats in the open room window (its BilliardsRoomLink).
    return BilliardsOverlayManager::show(nullptr, std::move(reopen), false, BilliardsButtonOwner{isMeeting, false});
}

void GamesRoomUi::removeBilliardsOverlay(bool meetingOnly)
{
    RecordingRoomUi::removeBilliardsOverlay(meetingOnly);
    if (meetingOnly)
        BilliardsOverlayManager::removeMeetingButton();
    else
        BilliardsOverlayManager::remove();
}

void GamesRoomUi::removeLudoOverlay(bool meetingOnly)
{
    RecordingRoomUi::removeLudoOverlay(meetingOnly);
    if (meetingOnly)
        LudoOverlayManager::removeMeetingButton();
    else
        LudoOverlayManager::remove();
}

void GamesRoomUi::openBilliardsScreen(bool isMeeting)
{
    // Only the recording happens in the base call; BilliardsRoomLink is what gets asked for the
    // game, with the same isMeeting choice.
    RecordingRoomUi::openBilliardsScreen(isMeeting);
    BilliardsRoomLink::openOnlineGame(isMeeting);
}
