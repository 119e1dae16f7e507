/*
 * Keeps an in-memory copy of the saved texts between one read of the preference store and an
 * explicit write back. setText touches only that copy, so closing without save() drops the edits.
 * share() and a successful save() both end in close(), while a failed save leaves the dialog open
 * with its texts and an error.
 */
#include "features/chat/presentation/controllers/saved_message_dialog.h"

#include "core/constants/constants.h"

#include <QtCore/QSettings>

namespace {

// The given store, or the user's own for the length of one call.
template <typename F>
auto withSettings(QSettings* given, F&& f)
{
    if (given)
        return f(*given);
    // Opened only when no store was given, and gone once f returns, so f must not keep the
    // reference.
    QSettings own;
    return f(own);
}

} // namespace

SavedMessageDialogController::SavedMessageDialogController(QColor background, QColor secondColor, QColor buttonTextColor,
                                                           std::function<void(const QString&)> onShare,
                                                           QSettings* settings, QObject* parent)
    : RoomDialogController(parent),
      m_background(background),
      m_secondColor(secondColor),
      m_buttonTextColor(buttonTextColor),
      m_onShare(std::move(onShare)),
      m_settings(settings)
{
    // Appending in slot order makes the list index equal the slot number. A missing key reads as
    // an empty text, so the list always gets kSlots entries and at(slot) is valid for 0 to 29.
    withSettings(m_settings, [this](QSettings& store) {
        for (int slot = 0; slot < kSlots; ++slot)
            m_texts.append(store.value(keyOf(slot)).toString());
        return 0;
    });
}

void SavedMessageDialogController::setText(int slot, const QString& text)
{
    // An unchanged text emits nothing, so a field that writes its text back on textsChanged cannot
    // loop.
    if (slot < 0 || slot >= kSlots || m_texts.at(slot) == text)
        return;
    m_texts[slot] = text;
    emit textsChanged();
}

void SavedMessageDialogController::share(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return;
    if (m_onShare)
        m_onShare(m_texts.at(slot));
    close();
}

bool SavedMessageDialogController::save()
{
    const QSettings::Status status = withSettings(m_settings, [this](QSettings& store) {
        for (int slot = 0; slot < kSlots; ++slot)
            store.setValue(keyOf(slot), m_texts.at(slot));
        // setValue may only buffer the value; sync() writes it out, so the status read next
        // reflects this write.
        store.sync();
        return store.status();
    });
    if (status != QSettings::NoError) {
        m_error = arabic() ? QStringLiteral("تعذر حفظ الرسائل") : QStringLiteral("The messages could not be saved");
        emit errorChanged();
        Constants::makeToast(m_error, false);
        return false;
    }
    close();
    return true;
}

SavedMessageDialogController* showSavedMessageDialog(const QColor& background, const QColor& secondColor,
                                                     const QColor& buttonTextColor,
                                                     std::function<void(const QString&)> onShare)
{
    auto* dialog = new SavedMessageDialogController(background, secondColor, buttonTextColor, std::move(onShare));
    dialog->showAs(SavedMessageDialogController::kDialogName, QStringLiteral("SavedMessageDialog.qml"));
    return dialog;
}
