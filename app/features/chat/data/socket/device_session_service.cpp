#include "features/chat/data/socket/device_session_service.h"

QFuture<SocketQuery> DeviceSessionService::secureSocketAttrs(const SocketQuery& attrs)
{
    return QtFuture::makeReadyFuture(SocketQuery(attrs));
}
