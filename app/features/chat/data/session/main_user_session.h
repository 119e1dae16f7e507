#pragma once
// The own member record in the public room and in the meeting. While a meeting window is open both
// slots hold the one meeting record, so a change made through either slot shows in the other;
// that is why the records are shared, not copied. Plain data on the UI thread; notifies nobody.

#include "features/chat/data/models/remote_user.h"

#include <memory>

class MainUserSession {
public:
    // The one store of the run, created empty on first use.
    static MainUserSession& instance();
    // Empties both slots, so that each test starts clean.
    static void resetForTests();

    // Makes `user` and `meetingUser` the same record.
    void update(const RemoteUser& record);

    std::shared_ptr<RemoteUser> user;        // the own record in the public room; null when absent
    std::shared_ptr<RemoteUser> meetingUser; // the own record in the meeting; null when absent

private:
    MainUserSession() = default;
    MainUserSession(const MainUserSession&) = default;
    MainUserSession& operator=(const MainUserSession&) = default;
};
