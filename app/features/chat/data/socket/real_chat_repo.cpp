// Anchors the abstract socket layer's meta-object in this library.
#include "features/chat/data/socket/real_chat_repo.h"
