#include "features/chat/data/session/private_chat_session.h"

PrivateChatSession& PrivateChatSession::instance()
{
    static PrivateChatSession session;
    return session;
}

PrivateChatSession& PrivateChatSession::meetingInstance()
{
    static PrivateChatSession session;
    return session;
}

void PrivateChatSession::resetForTests()
{
    instance() = PrivateChatSession();
    meetingInstance() = PrivateChatSession();
}
