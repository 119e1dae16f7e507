#pragma once
// The entries of the user list's menus: the row menu of a plain row and of a member card, the
// supervisor menu and its microphone and ban submenus. Which entries show and which can be chosen
// follows the viewer's rights (core/functions/permissions.h) and the room's lists at the moment
// the menu opens.

#include "core/model/room_model.h"
#include "features/chat/data/models/remote_user.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <functional>

struct MenuEntry {
    QString value;          // "" for a separator
    QString label;
    bool enabled = true;
    bool bold = false;
    bool separator() const { return value.isEmpty(); }
};

namespace users_pane {

// Translates a key (the key itself when no table is loaded).
using Translate = std::function<QString(const QString& key)>;

struct RowMenuInput {
    RemoteUser viewer;
    RemoteUser user;
    bool card = false;
    bool ignored = false;
    bool arabic = false;
    QStringList speakerQueue;
    bool ownMicProducing = false;  // the own microphone producer exists
    bool ownMicPaused = false;     // ... and is paused
    QStringList broadcastingCameras;
    QStringList pausedCameras;
    // How the plain row's menu differs between the public room and the meeting.
    bool voteItem = true;
    bool cameraItem = true;
    bool ownSpeakerSoundItems = false;
    bool fixedLabels = false;          // the meeting's labels: fixed Arabic supervision and game items, the name padded both sides
    bool itemsNeedFullPublicChat = false;
};

struct SupervisorInput {
    RemoteUser actor;
    RemoteUser target;
    QStringList speakerQueue;
    QStringList micQueue;
    bool inMeeting = false;
    bool arabic = false;
    std::optional<RoomModel> room;  // its "mic" map for the microphone submenu
};

QList<MenuEntry> rowMenu(const RowMenuInput& in, const Translate& tr);
QList<MenuEntry> supervisorMenu(const SupervisorInput& in, const Translate& tr);
QList<MenuEntry> micSubmenu(const SupervisorInput& in);
QList<MenuEntry> banSubmenu(bool arabic);

// The values of the entries that can be chosen (tests and views).
QStringList values(const QList<MenuEntry>& entries, bool enabledOnly = false);
// As maps {"value", "label", "enabled", "bold", "separator"} for the views.
QVariantList toVariantList(const QList<MenuEntry>& entries);

} // namespace users_pane
