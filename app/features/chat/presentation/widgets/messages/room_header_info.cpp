/*
 * Supplies the room header's texts, user count and colours, worked out anew from the session's
 * room record at each read, so no value is cached here. The controller in force at construction
 * picks the room, and without one the public room is used. Its state changes schedule the
 * coalesced change signal, on which bound views read the values again.
 */
#include "room_header_info.h"

#include "core/constants/constants.h"
#include "core/theme/room_theme_catalog.h"
#include "core/theme/room_theme_colors.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "message_look.h"

#include <QtCore/QJsonObject>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

using namespace room_theme_colors;


RoomHeaderInfo::RoomHeaderInfo(QObject* parent) : QObject(parent), m_bloc(RoomContext::current())
{
    // Without a controller nothing is connected: the getters still answer, but no change is
    // announced from here.
    if (m_bloc)
        connect(m_bloc, &BlocBase::stateChanged, this, [this] { m_changed.schedule(); });
}

const RoomModel* RoomHeaderInfo::currentRoom() const
{
    // The meeting window names the meeting's own room.
    const RoomVariant& variant = m_bloc ? m_bloc->variant() : RoomVariant::publicRoom();
    const auto& room = variant.roomRecord(RoomSession::instance());
    // Null when no room record is held; callers test it or pass it on at once and do not store it.
    return room ? &*room : nullptr;
}

QString RoomHeaderInfo::roomName() const { return currentRoom() ? currentRoom()->name : QString(); }
QString RoomHeaderInfo::serial() const { return currentRoom() ? currentRoom()->serial : QString(); }
int RoomHeaderInfo::userCount() const
{
    // The members of this header's own room: the meeting's in the meeting window.
    const RoomVariant& variant = m_bloc ? m_bloc->variant() : RoomVariant::publicRoom();
    return int(variant.joinedUsers(RoomSession::instance()).size());
}

bool RoomHeaderInfo::decorated() const
{
    return RoomThemeCatalog::usesDecoratedMessageLayout(RoomThemeCatalog::themeIdFromRoom(currentRoom()));
}

QColor RoomHeaderInfo::background() const
{
    if (!decorated())
        return QColor(0xE5, 0xE5, 0xE5);
    const RoomThemePreset& p = RoomThemeCatalog::presetForRoom(currentRoom());
    // The mix factor follows the preset's font: 0.10 when it equals white exactly, 0.38 for any
    // other colour, near-whites included.
    return mix(p.notificationBackgroundColor(), QColor(Qt::white), p.fontColor() == QColor(Qt::white) ? 0.10 : 0.38);
}

QColor RoomHeaderInfo::topBorder() const
{
    if (!decorated())
        return QColor(0xD1, 0xD1, 0xD1);
    return withAlpha(RoomThemeCatalog::presetForRoom(currentRoom()).notificationBorderColor(), 0.72);
}

QColor RoomHeaderInfo::bottomBorder() const
{
    if (!decorated())
        return withAlpha(QColor(0xD1, 0xD1, 0xD1), 0.35);
    return withAlpha(RoomThemeCatalog::presetForRoom(currentRoom()).notificationBorderColor(), 0.55);
}

QString RoomHeaderInfo::copyText(const QString& userWord) const
{
    // With "User", 12 users, serial "77" and room "Lobby" this gives " User  (12) - (77) (Lobby)
    // ", outer spaces included.
    return QLatin1Char(' ') + userWord + QStringLiteral("  (") + QString::number(userCount()) + QStringLiteral(") - (") + serial()
        + QStringLiteral(") (") + roomName() + QStringLiteral(") ");
}

void RoomHeaderInfo::copy(const QString& userWord)
{
    if (QClipboard* clip = QGuiApplication::clipboard())
        clip->setText(copyText(userWord));
    Constants::showCustomToast(QStringLiteral("تم النسخ"), false);
}
