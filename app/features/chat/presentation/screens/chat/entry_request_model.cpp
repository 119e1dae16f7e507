/*
 * Lists the users waiting to enter a room and carries out the decision to accept or reject them.
 * refresh() copies the bloc's waiting list into the rows and works out whether the button is
 * shown; it compares first, so views are reset only when needed. Whether the panel is open lives
 * in a RoomReqCubit that can be replaced by a shared one.
 */
#include "features/chat/presentation/screens/chat/entry_request_model.h"

#include "core/functions/permissions.h"
#include "core/model/room_model.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/controllers/room_req_cubit.h"

namespace {
constexpr int kLockRoom = 16;
}

bool EntryRequestModel::mayHandleRequests(const RemoteUser* me, const RoomModel* room)
{
    if (!me || !room)
        return false;
    // With lock status 0 nobody qualifies, with 1 only type 100 does, and with 2 holders of the
    // lock permission do too. A missing type reads as -1 and so never matches.
    return (me->type.value_or(-1) == 100 && room->lockStatus != 0) || (can(kLockRoom, me->permissions) && room->lockStatus == 2);
}

EntryRequestModel::EntryRequestModel(QObject* parent) : QAbstractListModel(parent), m_open(std::make_shared<RoomReqCubit>()) {}

void EntryRequestModel::setOpenHolder(std::shared_ptr<RoomReqCubit> holder)
{
    if (!holder)
        return;
    // The old holder is disconnected while m_open still points to it; otherwise it could go on
    // signalling this model if others keep it alive.
    disconnect(m_open.get(), nullptr, this, nullptr);
    m_open = std::move(holder);
    connect(m_open.get(), &BlocBase::stateChanged, this, &EntryRequestModel::changed);
    emit changed();
}

void EntryRequestModel::refresh()
{
    // The user and the lock of this list's own room: the meeting's in the meeting window.
    const RoomVariant& variant = m_bloc ? m_bloc->variant() : RoomVariant::publicRoom();
    const auto me = variant.ownUser(MainUserSession::instance());
    const auto& room = variant.roomRecord(RoomSession::instance());
    const bool visible = mayHandleRequests(me ? &*me : nullptr, room ? &*room : nullptr);
    const QList<RemoteUser> users = m_bloc ? m_bloc->waitingUsers : QList<RemoteUser>();
    // Rows count as unchanged when ids and names match in the same order, so a repeated refresh
    // does not reset the view.
    bool same = users.size() == m_users.size();
    for (qsizetype i = 0; same && i < users.size(); ++i)
        same = users.at(i).id == m_users.at(i).id && users.at(i).username == m_users.at(i).username;
    if (!same) {
        beginResetModel();
        m_users = users;
        endResetModel();
    }
    // A changed list is announced even if the button's visibility is the same, because the icon
    // depends on whether anyone is waiting.
    if (!same || visible != m_buttonVisible) {
        m_buttonVisible = visible;
        emit changed();
    }
}

int EntryRequestModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_users.size()); }

QVariant EntryRequestModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const RemoteUser& user = m_users.at(index.row());
    switch (role) {
    case UserIdRole: return user.id;
    case NameRole: return QLatin1Char(' ') + user.username + QLatin1Char(' ');
    // A user without a type reads as -1 and is therefore bold; only type 0 is not.
    case BoldRole: return user.type.value_or(-1) != 0;
    case ImageRole: return user.img;
    case LocationRole: return user.location;
    default: return {};
    }
}

QHash<int, QByteArray> EntryRequestModel::roleNames() const
{
    return {{UserIdRole, "userId"}, {NameRole, "name"}, {BoldRole, "bold"}, {ImageRole, "img"}, {LocationRole, "location"}};
}

bool EntryRequestModel::open() const { return m_open->panelVisible(); }

QString EntryRequestModel::buttonIcon() const
{
    return QStringLiteral("assets/images/icons/") +
           (m_users.isEmpty() ? QStringLiteral("closeRoom.png") : QStringLiteral("closeRoom2.png"));
}

void EntryRequestModel::toggle()
{
    m_open->updateRoomReq(!m_open->isShown);
    // The drawer is closed whichever way the panel was toggled.
    if (m_bloc)
        m_bloc->drawerController.open = false;
}

void EntryRequestModel::decide(const QString& userId, bool accept)
{
    if (!m_bloc || userId.isEmpty())
        return;
    QList<RemoteUser> waiting = m_bloc->waitingUsers;
    waiting.removeIf([&](const RemoteUser& u) { return u.id == userId; });
    // Written directly as well as sent as an event, because refresh() below reads this field and
    // the row should go at once, without waiting for the server.
    m_bloc->waitingUsers = waiting;
    m_bloc->add(WaitingUsersListUpdate{waiting});
    if (accept)
        m_bloc->serviceManager().acceptWaiting(userId, m_bloc->variant().socketIsMeeting);
    else
        m_bloc->serviceManager().rejectWaiting(userId, m_bloc->variant().socketIsMeeting);
    if (waiting.isEmpty())
        m_open->updateRoomReq(!m_open->isShown);
    refresh();
}
