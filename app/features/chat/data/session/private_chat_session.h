#pragma once
// The private chats of one room: the open chat, the chat list and the rows of the open chat. The
// public room and its meeting each keep their own store. Plain data on the UI thread; notifies nobody.

#include "core/model/home_model.h"
#include "features/chat/data/models/private_chat_model.h"

#include <QtCore/QList>

#include <optional>

class PrivateChatSession {
public:
    PrivateChatSession() = default;

    // The public room's store, created empty on first use.
    static PrivateChatSession& instance();
    // The meeting's store, created empty on first use.
    static PrivateChatSession& meetingInstance();
    // Empties both stores, so that each test starts clean.
    static void resetForTests();

    std::optional<PrivateChatModel> chat; // the chat that is open
    QList<PrivateChatModel> chats;        // the user's private chats in this room, in list order
    QList<HomeModel> messages;            // the rows of the open chat
};
