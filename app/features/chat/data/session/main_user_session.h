#pragma once
// The own member record in the public room and in the meeting. While a meeting window is open both
// slots hold the one meeting record, so a change made through either slot shows in the other;
// that is why the records are shared, not copied. The public room's own record is kept aside
// meanwhile: the public room's controller still runs under the meeting window and acts as that
// user, never as the meeting's. Plain data on the UI thread; notifies nobody.

#include "features/chat/data/models/remote_user.h"

#include <memory>
#include <utility>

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

    // The public room's record: kept aside while a meeting window covers the room, else `user`.
    std::shared_ptr<RemoteUser>& publicUser() { return m_parkedPublicUser ? m_parkedPublicUser : user; }
    std::shared_ptr<RemoteUser> publicUser() const { return m_parkedPublicUser ? m_parkedPublicUser : user; }
    // Keeps the public record aside before the meeting's record takes both slots.
    void parkPublicUser() { m_parkedPublicUser = user; }
    // Ends the meeting's hold: the kept public record, as the public room left it, is returned and
    // no longer kept.
    std::shared_ptr<RemoteUser> takeParkedPublicUser() { return std::exchange(m_parkedPublicUser, nullptr); }

private:
    MainUserSession() = default;
    MainUserSession(const MainUserSession&) = default;
    MainUserSession& operator=(const MainUserSession&) = default;

    std::shared_ptr<RemoteUser> m_parkedPublicUser;
};
