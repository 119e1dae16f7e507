/*
 * Holds the warning text while it is edited and hands the whole dialog to the send callback.
 */
#include "features/chat/presentation/controllers/warning_dialog_controller.h"


WarningDialogController::WarningDialogController(OnSend onSend, QColor textColor, QColor buttonColor, QObject* parent)
    : RoomDialogController(parent),
      m_onSend(std::move(onSend)),
      m_textColor(std::move(textColor)),
      m_buttonColor(std::move(buttonColor))
{
}

void WarningDialogController::setText(const QString& text)
{
    // An unchanged text emits nothing, so a two-way binding settles.
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

void WarningDialogController::send()
{
    // Nothing is latched here: each call runs the callback again until the dialog is closed, and
    // the text may be blank.
    if (m_onSend)
        m_onSend(*this);
}

WarningDialogController* warningDialog(WarningDialogController::OnSend onSend, const QColor& textColor,
                                       const QColor& buttonColor)
{
    auto* dialog = new WarningDialogController(std::move(onSend), textColor, buttonColor);
    dialog->showAs(WarningDialogController::kDialogName, QStringLiteral("WarningDialog.qml"));
    return dialog;
}
