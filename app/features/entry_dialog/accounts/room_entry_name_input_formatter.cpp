/*
 * Decides what the name field holds after an edit: clean text passes unchanged, other text is
 * replaced by its cleaned form after the message callback has run.
 */
#include "room_entry_name_input_formatter.h"

#include "room_entry_name_validator.h"

RoomEntryNameInputFormatter::RoomEntryNameInputFormatter(std::function<void()> showInvalidNameMessage)
    : m_showInvalidNameMessage(std::move(showInvalidNameMessage))
{
}

NameEditValue RoomEntryNameInputFormatter::sanitizedValue(const NameEditValue& value)
{
    NameEditValue out;
    out.text = RoomEntryNameValidator::sanitizeInput(value.text);
    const int length = int(out.text.size());
    // The caret counts UTF-16 units: "ab" plus one emoji with caret 4 becomes "ab" with caret 2.
    out.caret = (value.caret < 0 || value.caret > length) ? length : value.caret;
    return out;
}

NameEditValue RoomEntryNameInputFormatter::formatEditUpdate(const NameEditValue&, const NameEditValue& newValue) const
{
    if (RoomEntryNameValidator::sanitizeInput(newValue.text) == newValue.text)
        return newValue;
    if (m_showInvalidNameMessage)
        m_showInvalidNameMessage();
    return sanitizedValue(newValue);
}
