#pragma once
// The room controller that the room views bind to: the one the root provides for the run, or the
// one a test puts in place.

class ChatBloc;

namespace RoomContext {
ChatBloc* current();
void setCurrent(ChatBloc* bloc);
} // namespace RoomContext
