/*
 * Ties a picture path and two callbacks to a room dialog: the close path closes the dialog and
 * then calls back, while the send path only calls back.
 */
#include "features/chat/presentation/controllers/preview_image_before_send.h"

PreviewImageBeforeSend::PreviewImageBeforeSend(QString file, std::function<void()> onClose,
                                               std::function<void()> onSend, QObject* parent)
    : RoomDialogController(parent), m_file(std::move(file)), m_onClose(std::move(onClose)), m_onSend(std::move(onSend))
{
}

PreviewImageBeforeSend* PreviewImageBeforeSend::show(const QString& file, std::function<void()> onClose,
                                                     std::function<void()> onSend)
{
    auto* preview = new PreviewImageBeforeSend(file, std::move(onClose), std::move(onSend));
    preview->showAs(kDialogName, QStringLiteral("PreviewImageBeforeSendDialog.qml"));
    return preview;
}

void PreviewImageBeforeSend::closePressed()
{
    // Copied before close(), so the callback can still run if closing releases this object; no
    // member is touched afterwards.
    auto onClose = m_onClose;
    close();
    if (onClose)
        onClose();
}

void PreviewImageBeforeSend::sendPressed()
{
    if (m_onSend)
        m_onSend();
}
