// The room controller's event and state variants, and its event queue, are compiled here only:
// see compiled_variant.h.
#include "features/chat/presentation/bloc/chat_bloc.h"

MORVEX_DEFINE_VARIANT(ChatEvent);
MORVEX_DEFINE_VARIANT(ChatState);

template class Bloc<ChatEvent, ChatState>;
