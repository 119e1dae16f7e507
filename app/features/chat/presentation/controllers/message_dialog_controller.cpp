#include "features/chat/presentation/controllers/message_dialog_controller.h"

#include "core/constants/api_url.h"

#include <algorithm>

MessageDialogController::MessageDialogController(QString senderName, QString message, QColor background,
                                                 QColor secondColor, QColor buttonTextColor, QObject* parent)
    : RoomDialogController(parent),
      m_sender(std::move(senderName)),
      m_message(std::move(message)),
      m_background(std::move(background)),
      m_secondColor(std::move(secondColor)),
      m_buttonTextColor(std::move(buttonTextColor))
{
}

void MessageDialogController::show()
{
    showAs(kDialogName, QStringLiteral("MessageDialog.qml"));
}

MessageShapeDialogController::MessageShapeDialogController(QString title, QString message, QColor buttonColor,
                                                           QColor secondColor, QColor buttonTextColor,
                                                           const std::optional<QString>& imageUrl, QObject* parent)
    : RoomDialogController(parent),
      m_title(std::move(title)),
      m_message(std::move(message)),
      m_buttonColor(std::move(buttonColor)),
      m_secondColor(std::move(secondColor)),
      m_buttonTextColor(std::move(buttonTextColor))
{
    if (imageUrl) {
        const QString address = ApiUrl::remoteMediaUrl(*imageUrl);
        if (!address.isEmpty())
            m_image = QUrl(address);
    }
}

int MessageShapeDialogController::dialogWidth(qreal windowWidth)
{
    const int window = windowWidth > 0 ? int(windowWidth) : kMaxWidth;
    return window > kWideWindow ? kMaxWidth : window;
}

int MessageShapeDialogController::pictureMaxWidth(int dialogWidth)
{
    return std::max(0, std::min(dialogWidth - kPictureInset, kPictureMaxWidth));
}

void MessageShapeDialogController::show()
{
    showAs(kDialogName, QStringLiteral("MessageShapeDialog.qml"));
}

MessageDialogController* messageDialog(const QString& senderName, const QString& message, const QColor& background,
                                       const QColor& secondColor, const QColor& buttonTextColor)
{
    return new MessageDialogController(senderName, message, background, secondColor, buttonTextColor);
}

MessageShapeDialogController* messageShapeDialog(const QString& title, const QString& message,
                                                 const QColor& buttonColor, const QColor& secondColor,
                                                 const QColor& buttonTextColor, const std::optional<QString>& imageUrl)
{
    return new MessageShapeDialogController(title, message, buttonColor, secondColor, buttonTextColor, imageUrl);
}
