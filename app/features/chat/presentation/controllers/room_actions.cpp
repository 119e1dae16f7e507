/*
 * Toggles one member in the room's ignore list and carries the change to the media client, the
 * list's listener, the user and the server, in that order. The list is changed first, so
 * updateList receives the new state.
 */
#include "features/chat/presentation/controllers/room_actions.h"

#include "core/constants/constants.h"
#include "core/functions/console.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/room_variant.h"
#include "features/chat/presentation/controllers/room_dialog_controller.h"
#include "features/room/room_client_repository.h"

#include <QtCore/QJsonObject>

#include <algorithm>

bool ignoreUser(RoomClientRepository* client, const RemoteUser& member, ServiceManager& serviceManager,
                const std::function<void(const QList<RemoteUser>&)>& updateList, const RoomVariant& room)
{
    // A reference into the session, so the append or removal below changes the room's own list.
    QList<RemoteUser>& ignored = room.ignoredUsers(RoomSession::instance());
    // Taken before the list changes; the toast and the return value both rely on this earlier
    // state.
    const bool present = std::any_of(ignored.cbegin(), ignored.cend(),
                                     [&](const RemoteUser& u) { return u.id == member.id; });
    if (!present) {
        ignored.append(member);
        if (client)
            client->disableConsumer(member.username);
    } else {
        ignored.removeIf([&](const RemoteUser& u) { return u.id == member.id; });
        if (client)
            client->enableConsumer(member.username);
    }
    if (updateList)
        updateList(ignored);
    Constants::makeToast(RoomDialogController::translated(present ? QStringLiteral("IgnoreModeDisabled")
                                                                  : QStringLiteral("IgnoreModeEnabled")));
    // The room may have no own user yet; "myId" is then sent as an empty string.
    const auto own = room.ownUser(MainUserSession::instance());
    serviceManager.ignoreUser(QJsonObject{{QStringLiteral("userId"), member.id},
                                          {QStringLiteral("myId"), own ? own->id : QString()}},
                              room.socketIsMeeting);
    return !present;
}
