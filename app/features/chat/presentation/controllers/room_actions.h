#pragma once
// Two actions of the room menus that the room controllers run: ignoring a member (their public
// messages and their voice) and opening a tapped link.

#include "features/chat/data/models/remote_user.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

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

// The address of a tapped text: "mailto:" with the text as its path when it holds "@"; the text
// as it is when it starts with "http"; otherwise "https://" and the text.
QUrl launchAddressFor(const QString& text);

// Opens the text's address with the system's URL launcher (opener; empty: the desktop's).
// Only web and mail addresses are handed over; anything else, or an address the system cannot
// open, is written as "Could not launch <address>" and nothing else happens. True when opened.
using UrlOpener = std::function<bool(const QUrl&)>;
bool launchMyURL(const QString& text, const UrlOpener& opener = {});
