#pragma once
// Cleans every edit of the entry name field: when an edit brings invisible characters or emoji, the
// field takes the cleaned text with a collapsed caret and the name row is asked to show its message.

#include <QtCore/QString>

#include <functional>

// The value of a text field: its text and caret (-1: no caret). A composing region is never kept
// by a rewrite, so it is not modelled.
struct NameEditValue {
    QString text;
    int caret = -1;

    bool operator==(const NameEditValue&) const = default;
};

class RoomEntryNameInputFormatter {
public:
    explicit RoomEntryNameInputFormatter(std::function<void()> showInvalidNameMessage = {});

    // The value the field takes for the edit from oldValue to newValue.
    NameEditValue formatEditUpdate(const NameEditValue& oldValue, const NameEditValue& newValue) const;

    // The cleaned value with the caret kept where it was, or at the end when it lies beyond the
    // cleaned text or there is none.
    static NameEditValue sanitizedValue(const NameEditValue& value);

private:
    std::function<void()> m_showInvalidNameMessage;
};
