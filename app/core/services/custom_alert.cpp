/*
 * Builds an alert and hands it to the dialog host; once shown, it lives until its view or all
 * dialogs close.
 */
#include "core/services/custom_alert.h"

#include "core/navigation/navigation_service.h"

#include <QtCore/QVariantMap>

CustomAlert::CustomAlert(QString message, QColor buttonColor, QColor buttonTextColor, std::function<void()> action,
                         QString title, QObject* parent)
    : QObject(parent),
      m_message(std::move(message)),
      m_buttonColor(std::move(buttonColor)),
      m_buttonTextColor(std::move(buttonTextColor)),
      m_action(std::move(action)),
      m_title(std::move(title))
{
}

void CustomAlert::show()
{
    // A second call would open the same alert twice.
    if (m_shown)
        return;
    m_shown = true;
    // Connected before the request, so a close during it is not missed.
    connect(&NavigationService::instance(), &NavigationService::dialogsClosed, this, &QObject::deleteLater);
    NavigationService::instance().showDialog(kDialogName, {{QStringLiteral("alert"), QVariant::fromValue<QObject*>(this)}});
}

void CustomAlert::press()
{
    // An action replaces the closing, so the alert stays open unless the action closes it.
    if (m_action)
        m_action();
    else
        emit closeRequested();
}

void CustomAlert::dismissed()
{
    if (m_shown)
        deleteLater();
}

CustomAlert* customAlert(const QString& message, const QColor& buttonColor, const QColor& buttonTextColor,
                         std::function<void()> action, const QString& title)
{
    // It has no parent, so an alert that is not shown is the caller's to delete.
    return new CustomAlert(message, buttonColor, buttonTextColor, std::move(action), title);
}
