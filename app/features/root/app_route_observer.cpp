/*
 * Turns each navigation step into one debug console line that names the route acted on and the
 * route it is paired with. The four handlers keep no state: the caller supplies both routes, and
 * describeObservedRoute gives the text for each.
 */
#include "features/root/app_route_observer.h"

#include "core/functions/console.h"

QString describeObservedRoute(const std::optional<ObservedRoute>& route)
{
    if (!route)
        return QStringLiteral("null");
    // A dialog's empty name falls through to the bare type: page "/main" gives "/main
    // (PageRoute)", a dialog gives "DialogRoute".
    if (!route->name.isEmpty())
        return route->name + QStringLiteral(" (") + route->type + QLatin1Char(')');
    return route->type;
}

void AppRouteObserver::didPush(const Route& route, const Route& previousRoute)
{
    consoleDebug(QStringLiteral("[ROUTE] didPush current=") + describeObservedRoute(route) +
                 QStringLiteral(" previous=") + describeObservedRoute(previousRoute));
}

void AppRouteObserver::didPop(const Route& route, const Route& previousRoute)
{
    consoleDebug(QStringLiteral("[ROUTE] didPop current=") + describeObservedRoute(route) +
                 QStringLiteral(" previous=") + describeObservedRoute(previousRoute));
}

void AppRouteObserver::didRemove(const Route& route, const Route& previousRoute)
{
    consoleDebug(QStringLiteral("[ROUTE] didRemove current=") + describeObservedRoute(route) +
                 QStringLiteral(" previous=") + describeObservedRoute(previousRoute));
}

void AppRouteObserver::didReplace(const Route& newRoute, const Route& oldRoute)
{
    consoleDebug(QStringLiteral("[ROUTE] didReplace new=") + describeObservedRoute(newRoute) +
                 QStringLiteral(" old=") + describeObservedRoute(oldRoute));
}

AppRouteObserver& appRouteObserver()
{
    // Built on the first call, then shared by later callers.
    static AppRouteObserver observer;
    return observer;
}
