#pragma once
// The one implementation of SocketFetcher; it holds nothing.

#include "features/chat/room_modules/socket_fetcher.h"

class SocketRoomFetcherImpl : public SocketFetcher {};
