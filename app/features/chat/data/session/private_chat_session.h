#pragma once
// The public room's private chats: the open chat, the chat list and the rows of the open chat.
// Plain data on the UI thread; notifies nobody.

#include "core/model/home_model.h"
#include "features/chat/data/models/private_chat_model.h"

#include <QtCore/QList>

#include <optional>

class PrivateChatSession {
public:
    // The one store of the run, created empty on first use.
    static PrivateChatSession& instance();
    // Empties the store, so that each test starts clean.
    static void resetForTests();

    std::optional<PrivateChatModel> chat; // the chat that is open
    QList<PrivateChatModel> chats;        // the user's private chats in this room, in list order
    QList<HomeModel> messages;            // the rows of the open chat

private:
    PrivateChatSession() = default;
    PrivateChatSession(const PrivateChatSession&) = default;
    PrivateChatSession& operator=(const PrivateChatSession&) = default;
};
