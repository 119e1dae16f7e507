#pragma once
// The message input that an emoji code is appended to: its text and its caret.

#include <QtCore/QString>

class EmojiTextTarget {
public:
    virtual ~EmojiTextTarget() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    // Places the caret and drops any selection.
    virtual void setCursorPosition(int position) = 0;
};
