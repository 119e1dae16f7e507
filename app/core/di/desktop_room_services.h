#pragma once
// The room controller's collaborators on the desktop: real dialogs, sounds, entry effects and the
// saved general settings; what belongs to subsystems not built yet is recorded and not shown.

#include "features/chat/presentation/bloc/room_services.h"

RoomServices makeDesktopRoomServices();
