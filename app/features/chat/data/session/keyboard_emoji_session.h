#pragma once
// Whether the composer's emoji panel and the on-screen keyboard are shown. Plain data on the UI
// thread; notifies nobody.

class KeyboardEmojiSession {
public:
    // The one store of the run, both flags off on first use.
    static KeyboardEmojiSession& instance();
    // Switches both flags off, so that each test starts clean.
    static void resetForTests();

    bool emojiPanelVisible = false;
    bool keyboardVisible = false;

private:
    KeyboardEmojiSession() = default;
    KeyboardEmojiSession(const KeyboardEmojiSession&) = default;
    KeyboardEmojiSession& operator=(const KeyboardEmojiSession&) = default;
};
