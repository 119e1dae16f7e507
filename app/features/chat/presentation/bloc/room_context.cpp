/*
 * Keeps one process-wide guarded pointer to the room controller, which reads as null once that
 * controller has been destroyed.
 */
#include "features/chat/presentation/bloc/room_context.h"

#include "features/chat/presentation/bloc/chat_bloc.h"

#include <QtCore/QPointer>

namespace {
QPointer<ChatBloc>& currentBloc()
{
    static QPointer<ChatBloc> bloc;
    return bloc;
}
} // namespace

ChatBloc* RoomContext::current() { return currentBloc(); }

void RoomContext::setCurrent(ChatBloc* bloc) { currentBloc() = bloc; }
