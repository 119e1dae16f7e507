#include "features/games/billiards/games_room_ui.h"

#include "features/games/billiards/billiards_overlay_manager.h"
#include "features/games/billiards/billiards_room_link.h"
#include "features/games/ludo/ludo_overlay_manager.h"

bool GamesRoomUi::showBilliardsOverlay(std::function<void()> reopen)
{
    RecordingRoomUi::showBilliardsOverlay({});
    // No view given: the button floats in the open room window (its BilliardsRoomLink).
    return BilliardsOverlayManager::show(nullptr, std::move(reopen));
}

void GamesRoomUi::removeBilliardsOverlay()
{
    RecordingRoomUi::removeBilliardsOverlay();
    BilliardsOverlayManager::remove();
}

void GamesRoomUi::removeLudoOverlay()
{
    RecordingRoomUi::removeLudoOverlay();
    LudoOverlayManager::remove();
}

void GamesRoomUi::openBilliardsScreen(bool isMeeting)
{
    RecordingRoomUi::openBilliardsScreen(isMeeting);
    BilliardsRoomLink::openOnlineGame(isMeeting);
}
