#pragma once
// An action of the room menus that the room controllers run: ignoring a member (their public
// messages and their voice). A tapped link opens through the message list (MessageActions).

#include "features/chat/data/models/remote_user.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>

class RoomClientRepository;
class ServiceManager;
struct RoomVariant;

// Toggles the member in the ignore list of the room (the public room's or the meeting's, as its
// variant chooses it, by user id; removing drops every entry with that id), pauses or resumes the
// member's audio in the room's media client (not awaited; no client, no call), hands the new list
// to updateList (the room controller adds IgnoreUsersListUpdate), shows the toast and sends
// "ignore-user" {"userId", "myId"} with that room's own user on that room's socket. Returns true
// when the member is now ignored.
bool ignoreUser(RoomClientRepository* client, const RemoteUser& member, ServiceManager& serviceManager,
                const std::function<void(const QList<RemoteUser>&)>& updateList, const RoomVariant& room);

