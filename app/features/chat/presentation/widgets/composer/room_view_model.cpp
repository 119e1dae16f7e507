#include "room_view_model.h"

#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/room_context.h"

RoomViewModel::RoomViewModel(QObject* parent) : QObject(parent), m_raw(RoomContext::current())
{
    m_bloc = m_raw;
}

ChatBloc* RoomViewModel::bloc() const { return m_bloc ? m_raw : nullptr; }

void RoomViewModel::attach()
{
    if (m_bloc)
        connect(m_raw, &BlocBase::stateChanged, this, [this] { refresh(); });
    else
        qWarning("room view made without a room controller");
    refresh();
}
