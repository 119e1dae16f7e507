/*
 * Holds the text and the two switches of the public message dialog and hands them to the sender as
 * one JSON object. The setters emit changed() only for a real change, and send() builds the
 * payload, calls the sender and closes.
 */
#include "features/chat/presentation/controllers/public_message_dialog.h"

PublicMessageDialogController::PublicMessageDialogController(QColor background, QColor secondColor,
                                                             QColor buttonTextColor, Sender sender, QObject* parent)
    : RoomDialogController(parent),
      m_background(background),
      m_secondColor(secondColor),
      m_buttonTextColor(buttonTextColor),
      m_sender(std::move(sender))
{
}

void PublicMessageDialogController::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit changed();
}

void PublicMessageDialogController::setNewWindow(bool on)
{
    if (on == m_newWindow)
        return;
    m_newWindow = on;
    emit changed();
}

void PublicMessageDialogController::setSupervisorsOnly(bool on)
{
    if (on == m_supervisorsOnly)
        return;
    m_supervisorsOnly = on;
    emit changed();
}

QJsonObject PublicMessageDialogController::payload() const
{
    // Numbers, not booleans: the server compares with 1.
    return {{QStringLiteral("text"), m_text},
            {QStringLiteral("is_admins"), m_supervisorsOnly ? 1 : 0},
            {QStringLiteral("is_alert"), m_newWindow ? 1 : 0}};
}

void PublicMessageDialogController::send()
{
    // Trimming is only for this test: "  hi " is sent with its spaces, while "   " is not sent.
    if (m_text.trimmed().isEmpty())
        return;
    if (m_sender)
        m_sender(payload());
    // Closing comes last because it schedules the deletion of a shown dialog. Without a sender the
    // dialog still closes.
    close();
}

PublicMessageDialogController* showPublicMessageDialog(const QColor& background, const QColor& secondColor,
                                                       const QColor& buttonTextColor,
                                                       PublicMessageDialogController::Sender sender)
{
    // Created without a parent: once shown, the dialog deletes itself after closing, so callers
    // must not keep the returned pointer beyond that.
    auto* dialog = new PublicMessageDialogController(background, secondColor, buttonTextColor, std::move(sender));
    dialog->showAs(PublicMessageDialogController::kDialogName, QStringLiteral("PublicMessageDialog.qml"));
    return dialog;
}
