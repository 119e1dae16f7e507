#include "features/chat/data/session/keyboard_emoji_session.h"

KeyboardEmojiSession& KeyboardEmojiSession::instance()
{
    static KeyboardEmojiSession session;
    return session;
}

void KeyboardEmojiSession::resetForTests() { instance() = KeyboardEmojiSession(); }
