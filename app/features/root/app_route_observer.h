#pragma once
// The route log: one console line for every navigation step of the application (pages pushed,
// popped, removed or replaced, dialogs opened and closed).

#include <QtCore/QString>

#include <optional>

// A route as the log names it: its route name ("/main"; empty for dialogs) and its kind.
struct ObservedRoute {
    QString name;
    QString type;

    static ObservedRoute page(const QString& name) { return {name, QStringLiteral("PageRoute")}; }
    static ObservedRoute dialog() { return {QString(), QStringLiteral("DialogRoute")}; }
};

// "null" for no route; "name (type)" for a named route; the type alone otherwise.
QString describeObservedRoute(const std::optional<ObservedRoute>& route);

class AppRouteObserver {
public:
    using Route = std::optional<ObservedRoute>;

    void didPush(const Route& route, const Route& previousRoute);
    void didPop(const Route& route, const Route& previousRoute);
    void didRemove(const Route& route, const Route& previousRoute);
    void didReplace(const Route& newRoute, const Route& oldRoute);
};

// The one observer of the run.
AppRouteObserver& appRouteObserver();
