/*
 * Keeps the stack of route names and turns each request into a signal for the QML shell, which
 * does the showing. Toasts, alerts and dialogs leave the stack alone.
 */
#include "core/navigation/navigation_service.h"

#include "core/functions/console.h"

#include <QtQml/QJSEngine>

NavigationService& NavigationService::instance()
{
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static NavigationService* service = new NavigationService;
    return *service;
}

NavigationService* NavigationService::create(QQmlEngine*, QJSEngine*)
{
    NavigationService* service = &instance();
    // Otherwise the QML engine could delete the object that C++ callers still use.
    QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
    return service;
}

void NavigationService::push(const QString& route, const QVariantMap& arguments)
{
    // Updated before the signal, so a slot asking for currentRoute gets the new one.
    m_routes.append(route);
    consolePrint(QStringLiteral("route push: ") + route);
    emit routePushed(route, arguments);
}

void NavigationService::resetTo(const QString& route, const QVariantMap& arguments)
{
    m_routes = {route};
    consolePrint(QStringLiteral("route reset: ") + route);
    emit routesReset(route, arguments);
}

void NavigationService::pop()
{
    // The last route stays, and no signal is sent.
    if (m_routes.size() <= 1)
        return;
    m_routes.removeLast();
    emit routePopped();
}

void NavigationService::showToast(const QString& text, int durationMs, const QString& background)
{
    emit toastRequested(text, durationMs, background);
}

void NavigationService::showAlert(const QString& title, const QString& text, const QString& button)
{
    emit alertRequested(title, text, button);
}

void NavigationService::showDialog(const QString& name, const QVariantMap& arguments)
{
    emit dialogRequested(name, arguments);
}

void NavigationService::closeDialogs() { emit dialogsClosed(); }
