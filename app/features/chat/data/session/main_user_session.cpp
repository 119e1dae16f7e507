#include "features/chat/data/session/main_user_session.h"

MainUserSession& MainUserSession::instance()
{
    static MainUserSession session;
    return session;
}

void MainUserSession::resetForTests() { instance() = MainUserSession(); }

void MainUserSession::update(const RemoteUser& record)
{
    user = std::make_shared<RemoteUser>(record);
    meetingUser = user;
}
