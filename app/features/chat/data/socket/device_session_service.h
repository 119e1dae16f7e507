#pragma once
// The entry dialogs pass their entry map through here before the room controller connects.

#include "features/chat/data/socket/real_chat_repo.h"

#include <QtCore/QFuture>

class DeviceSessionService {
public:
    // A copy of the attributes with the same entries in the same order.
    static QFuture<SocketQuery> secureSocketAttrs(const SocketQuery& attrs);
};
