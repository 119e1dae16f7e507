/*
 * Runs each edit of the name field through the formatter, passes the cleaned text to the store and
 * to listeners, and keeps the invalid-name message in step. m_current is the last accepted field
 * value and the formatter's baseline; m_lastName is the last text passed on, so a move of the
 * caret alone stores and announces nothing. start() seeds both and therefore comes before the
 * first textChanged().
 */
#include "user_name_state.h"

#include "room_entry_name_validator.h"

#include "core/general_info/general_info.h"
#include "core/localization/localization.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <utility>

UserNameState::UserNameState(QObject* parent)
    : QObject(parent),
      m_formatter([this] { showInvalidNameMessage(); }),
      m_store([](const QString& name) { GeneralInfo().setUserName(name); })
{
}

void UserNameState::start(const QString& text, int caret)
{
    const NameEditValue cleaned = RoomEntryNameInputFormatter::sanitizedValue({text, caret});
    if (cleaned.text != text)
        rewrite(cleaned);
    m_current = cleaned;
    m_lastName = cleaned.text;
    emit lastNameChanged();
    store(cleaned.text);
    emit initialNameSynced(cleaned.text);
    // After the first frame: the row must exist to show a message.
    QTimer::singleShot(0, this, [this] { syncValidationState(m_current.text); });
}

void UserNameState::textChanged(const QString& text, int caret)
{
    // A view that applies a rewrite changes its field while the signal is still being delivered,
    // which leads back here; without this check the cleaned text would be handled as a second
    // edit.
    if (m_rewriting)
        return;
    NameEditValue value{text, caret};
    const NameEditValue formatted = m_formatter.formatEditUpdate(m_current, value);
    if (formatted != value) {
        rewrite(formatted);
        // A cleaned edit that leaves the field as it was is no change at all: the message the
        // formatter set stays until the text really changes.
        if (formatted.text == m_current.text) {
            // Only the caret can differ here, and it is kept so that the next edit is compared
            // with the real field.
            m_current = formatted;
            return;
        }
        value = formatted;
    }
    m_current = value;
    syncNameValue(value.text);
    syncValidationState(value.text);
}

bool UserNameState::isSubmitKey(int key, int modifiers, bool autoRepeat)
{
    if (autoRepeat || (modifiers & Qt::KeypadModifier))
        return false;
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

void UserNameState::showInvalidNameMessage()
{
    const Localization* loc = Localization::current();
    const QString text = loc ? loc->translate(QStringLiteral("InvalidRoomEntryName")) : QStringLiteral("InvalidRoomEntryName");
    if (m_message == text)
        return;
    m_message = text;
    emit messageChanged();
}

void UserNameState::clearInvalidNameMessage()
{
    if (m_message.isEmpty())
        return;
    m_message.clear();
    emit messageChanged();
}

void UserNameState::rewrite(const NameEditValue& value)
{
    // The flag covers only handlers that run inside the emit, so the view's connection has to be a
    // direct one.
    m_rewriting = true;
    emit rewriteRequested(value.text, value.caret);
    m_rewriting = false;
}

void UserNameState::syncNameValue(const QString& text)
{
    if (text == m_lastName)
        return;
    m_lastName = text;
    emit lastNameChanged();
    store(text);
    emit nameChanged(text);
}

void UserNameState::syncValidationState(const QString& text)
{
    // An empty name counts as not yet typed, so it clears the message.
    if (!text.isEmpty() && !RoomEntryNameValidator::hasOnlyAllowedCharacters(text))
        showInvalidNameMessage();
    else
        clearInvalidNameMessage();
}

void UserNameState::store(const QString& name)
{
    if (m_store)
        m_store(name);
}
