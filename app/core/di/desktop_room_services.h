#pragma once
// The room controller's collaborators on the desktop: real dialogs, sounds, entry effects, the
// games' floating icons and the saved general settings. Every call is also kept in a short log.

#include "features/chat/presentation/bloc/room_services.h"

RoomServices makeDesktopRoomServices();
