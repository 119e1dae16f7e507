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
#include <QtGui/QDesktopServices>

#include <algorithm>

bool ignoreUser(RoomClientRepository* client, const RemoteUser& member, ServiceManager& serviceManager,
                const std::function<void(const QList<RemoteUser>&)>& updateList, const RoomVariant& room)
{
    QList<RemoteUser>& ignored = room.ignoredUsers(RoomSession::instance());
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
    const auto own = room.ownUser(MainUserSession::instance());
    serviceManager.ignoreUser(QJsonObject{{QStringLiteral("userId"), member.id},
                                          {QStringLiteral("myId"), own ? own->id : QString()}},
                              room.socketIsMeeting);
    return !present;
}

QUrl launchAddressFor(const QString& text)
{
    if (text.contains(QLatin1Char('@'))) {
        QUrl mail;
        mail.setScheme(QStringLiteral("mailto"));
        mail.setPath(text);
        return mail;
    }
    return QUrl(text.startsWith(QLatin1String("http")) ? text : QStringLiteral("https://") + text);
}

bool launchMyURL(const QString& text, const UrlOpener& opener)
{
    const QUrl url = launchAddressFor(text);
    const QString scheme = url.scheme().toLower();
    // The text comes from other members: the system launcher gets web and mail addresses only.
    const bool allowed = url.isValid() && (((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                                            !url.host().isEmpty()) ||
                                           scheme == QLatin1String("mailto"));
    const bool opened = allowed && (opener ? opener(url) : QDesktopServices::openUrl(url));
    if (!opened)
        consolePrint(QStringLiteral("Could not launch ") + url.toString());
    return opened;
}
