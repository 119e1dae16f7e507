/*
 * Turns navigation changes into pages for the window: route names are mapped to QML views, each
 * view is checked to exist, and signals carry it out with its properties. A secondary window shows
 * its one page and does not follow the navigation service; otherwise that service's signals drive
 * the three onRoute handlers. m_stack mirrors its routes, including those that have no page, and
 * m_dialogs holds the open dialogs above them. topRoute() reads both, so the order of reading and
 * changing them decides what the route log names.
 */
#include "features/root/my_app.h"

#include "core/functions/console.h"
#include "core/navigation/navigation_service.h"
#include "features/root/main_bloc.h"
#include "features/root/root_providers.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QGuiApplication>
#include <QtQml/QJSEngine>

namespace {

// A QPointer, so an application object that was destroyed reads as null instead of dangling.
QPointer<MyApp>& currentApp()
{
    static QPointer<MyApp> app;
    return app;
}

// Changeable, because setPageView replaces entries. Names are looked up each time a route is
// resolved, so a replacement counts from the next route on.
QHash<QString, QUrl>& pageViews()
{
    static QHash<QString, QUrl> views{
        {QStringLiteral("MySplashScreen"), QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Welcome/MySplashScreen.qml"))},
        {QStringLiteral("TermsAgreementPage"), QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Welcome/TermsAgreementPage.qml"))},
        {QStringLiteral("HomePage"), QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Home/HomePage.qml"))},
        {QStringLiteral("TermsPage"), QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Welcome/TermsPage.qml"))},
        {QStringLiteral("SettingPage"), QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Setting/SettingPage.qml"))},
        {QStringLiteral("RoomSettingPage"), QUrl(QStringLiteral("qrc:/qt/qml/Morvex/RoomAdmin/RoomSettingPage.qml"))},
        {QStringLiteral("UserProfile"), QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Profile/UserProfile.qml"))},
        {QStringLiteral("ChatScreenDesktop"), QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Room/RoomWindow.qml"))},
        // The meeting beside a room is the same window, bound to the meeting's controller.
        {QStringLiteral("MeetingScreenDesktop"), QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Room/RoomWindow.qml"))},
        {QStringLiteral("BilliardsScreen"), QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Billiards/BilliardsScreen.qml"))},
    };
    return views;
}

} // namespace

MyApp::MyApp(QStringList arguments, QObject* parent) : QObject(parent), m_arguments(std::move(arguments))
{
    if (SecondaryWindow::isRequested(m_arguments)) {
        const Result<SecondaryPage> page = SecondaryWindow::read(m_arguments);
        if (page.isFailure())
            consolePrint(QStringLiteral("multi_window: ") + page.error() + QStringLiteral("; showing the main window"));
        else if (!isAvailable(page.value().view))
            consolePrint(QStringLiteral("multi_window: the page \"") + page.value().name +
                         QStringLiteral("\" is not available; showing the main window"));
        else
            m_secondary = page.value();
    }
    // A secondary request that could not be read or has no available page left m_secondary empty,
    // so such a window follows the navigation like the main one.
    if (!m_secondary) {
        auto& nav = NavigationService::instance();
        connect(&nav, &NavigationService::routePushed, this, &MyApp::onRoutePushed);
        connect(&nav, &NavigationService::routesReset, this, &MyApp::onRoutesReset);
        connect(&nav, &NavigationService::routePopped, this, &MyApp::onRoutePopped);
    }
}

MyApp::~MyApp()
{
    dispose();
    // Only the registered object clears the entry; the end of another instance must not unregister
    // the current one.
    if (currentApp() == this)
        currentApp() = nullptr;
}

MyApp* MyApp::instance() { return currentApp(); }

void MyApp::setInstance(MyApp* app) { currentApp() = app; }

MyApp* MyApp::create(QQmlEngine*, QJSEngine*)
{
    MyApp* app = currentApp();
    if (!app) {
        // Views loaded without the start-up (tests) still get a root with no arguments.
        app = new MyApp({});
        currentApp() = app;
    }
    // Without this the QML engine would count the object as its own and could delete it while C++
    // code still reaches it through instance().
    QJSEngine::setObjectOwnership(app, QJSEngine::CppOwnership);
    return app;
}

// An unknown name gives an empty URL, which isAvailable refuses.
QUrl MyApp::pageView(const QString& page) { return pageViews().value(page); }

void MyApp::setPageView(const QString& page, const QUrl& view) { pageViews().insert(page, view); }

// Gives nullopt only for an unknown route. A known route whose view is missing still gets an entry
// here and is turned down later, in resolve.
std::optional<MyApp::RoutePage> MyApp::pageForRoute(const QString& route)
{
    if (route == kInitialRoute)
        return RoutePage{pageView(QStringLiteral("MySplashScreen")), {}};
    if (route == QLatin1String("/main"))
        return RoutePage{pageView(QStringLiteral("HomePage")), {}};
    if (route == QLatin1String("/agreement"))
        return RoutePage{pageView(QStringLiteral("TermsAgreementPage")), {{QStringLiteral("viewOnly"), false}}};
    // The home menu's about page, pushed as a page rather than a named route of the table.
    if (route == QLatin1String("/terms"))
        return RoutePage{pageView(QStringLiteral("TermsPage")), {}};
    if (route == QLatin1String("/setting"))
        return RoutePage{pageView(QStringLiteral("SettingPage")),
                         {{QStringLiteral("mainColor"), QColor(Qt::black)},
                          {QStringLiteral("secondColor"), QColor(Qt::white)},
                          {QStringLiteral("windowId"), QString()}}};
    if (route == QLatin1String("/room"))
        return RoutePage{pageView(QStringLiteral("ChatScreenDesktop")), {}};
    if (route == QLatin1String("/meeting"))
        return RoutePage{pageView(QStringLiteral("MeetingScreenDesktop")), {}};
    // A member's profile as a page of its own (a chat message's menu opens it).
    if (route == QLatin1String("/user_profile"))
        return RoutePage{pageView(QStringLiteral("UserProfile")), {{QStringLiteral("form"), QStringLiteral("page")}}};
    if (route == QLatin1String("/billiards"))
        return RoutePage{pageView(QStringLiteral("BilliardsScreen")), {}};
    return std::nullopt;
}

bool MyApp::isAvailable(const QUrl& view)
{
    // QFile reads resources under a ":" prefix, so "qrc:/a/B.qml" is looked up as ":/a/B.qml".
    // Apart from these, only local files can pass; a web address is refused.
    if (view.scheme() == QLatin1String("qrc"))
        return QFile::exists(QLatin1Char(':') + view.path());
    return view.isLocalFile() && QFile::exists(view.toLocalFile());
}

// Names the newest entry even when it has no page, unlike topRoute(), which skips such entries.
QString MyApp::currentRoute() const { return m_stack.isEmpty() ? QString() : m_stack.last().route.name; }

// The newest dialog wins, since dialogs lie over the pages; without one it is the newest entry
// that has a page.
std::optional<ObservedRoute> MyApp::topRoute() const
{
    if (!m_dialogs.isEmpty())
        return m_dialogs.last();
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it) {
        if (it->shown)
            return it->route;
    }
    return std::nullopt;
}

std::optional<MyApp::RoutePage> MyApp::resolve(const QString& route, const QVariantMap& arguments) const
{
    std::optional<RoutePage> page = pageForRoute(route);
    if (!page) {
        consolePrint(QStringLiteral("[ROUTE] unknown route ") + route);
        return std::nullopt;
    }
    if (!isAvailable(page->view)) {
        consolePrint(QStringLiteral("[ROUTE] the page of ") + route + QStringLiteral(" is not available"));
        return std::nullopt;
    }
    // Arguments overwrite the route's defaults: "/setting" with only windowId "w1" replaces the
    // empty windowId and keeps the black mainColor.
    for (auto it = arguments.cbegin(); it != arguments.cend(); ++it)
        page->properties.insert(it.key(), it.value());
    return page;
}

void MyApp::initState()
{
    if (std::shared_ptr<MainBloc> bloc = RootProviders::instance().get<MainBloc>())
        bloc->add(CreateUniqueID{});
    // Keeps a second call from connecting the handlers twice; after dispose() the list is empty
    // and they can be connected again.
    if (m_lifecycle.isEmpty() && qApp) {
        m_lifecycle.append(connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                   &MyApp::didChangeAppLifecycleState));
        m_lifecycle.append(connect(qApp, &QCoreApplication::aboutToQuit, this,
                                   [] { consoleDebug(QStringLiteral("App is being terminated")); }));
    }
}

void MyApp::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
        consoleDebug(QStringLiteral("App is in background"));
}

void MyApp::dispose()
{
    for (const auto& c : m_lifecycle)
        disconnect(c);
    m_lifecycle.clear();
}

void MyApp::start()
{
    // A second start would put the first page on the window again.
    if (m_started)
        return;
    m_started = true;
    if (m_secondary) {
        // The secondary page stands in the stack and the log as the initial route, whatever its
        // own name; the navigation service is not told.
        const ObservedRoute route = ObservedRoute::page(kInitialRoute);
        m_stack.append({route, true});
        appRouteObserver().didPush(route, std::nullopt);
        emit routesChanged();
        emit pagesReset(m_secondary->view, m_secondary->properties);
        return;
    }
    NavigationService::instance().resetTo(kInitialRoute);
}

void MyApp::onRoutePushed(const QString& route, const QVariantMap& arguments)
{
    const std::optional<RoutePage> page = resolve(route, arguments);
    const ObservedRoute observed = ObservedRoute::page(route);
    // Nav keeps the route either way; an entry without a page keeps the two stacks in step.
    const std::optional<ObservedRoute> previous = topRoute();
    // The previous route had to be read before this, since topRoute() would now give the new route
    // itself.
    m_stack.append({observed, page.has_value()});
    if (page)
        appRouteObserver().didPush(observed, previous);
    emit routesChanged();
    if (page)
        emit pagePushed(page->view, page->properties);
}

void MyApp::onRoutesReset(const QString& route, const QVariantMap& arguments)
{
    const std::optional<RoutePage> page = resolve(route, arguments);
    if (!page) {
        // The window stays on its pages; the route is kept so that a later pop stays in step.
        m_stack.append({ObservedRoute::page(route), false});
        emit routesChanged();
        return;
    }
    const ObservedRoute observed = ObservedRoute::page(route);
    // Copied before the stack is replaced, because the removed routes are logged afterwards.
    const QList<Entry> removed = m_stack;
    // Logged while the old stack is in place, so the previous route is the one the reset covers.
    appRouteObserver().didPush(observed, topRoute());
    m_stack = {{observed, true}};
    QList<ObservedRoute> shownBelow;
    for (const Entry& e : removed) {
        if (e.shown)
            shownBelow.append(e.route);
    }
    // Goes from the top down and pairs each route with the shown one beneath it: with "/main"
    // below "/room", the log removes "/room" with previous "/main", then "/main" with previous
    // null.
    for (int i = int(shownBelow.size()) - 1; i >= 0; --i) {
        const std::optional<ObservedRoute> below = i > 0 ? std::optional<ObservedRoute>(shownBelow.at(i - 1)) : std::nullopt;
        appRouteObserver().didRemove(shownBelow.at(i), below);
    }
    emit routesChanged();
    emit pagesReset(page->view, page->properties);
}

void MyApp::onRoutePopped()
{
    // The bottom entry is never popped, so the window keeps its first page.
    if (m_stack.size() <= 1)
        return;
    const Entry popped = m_stack.takeLast();
    emit routesChanged();
    // This entry put nothing on the window, so telling the view to pop would take away the page
    // below it.
    if (!popped.shown)
        return;
    // The entry is already off the stack, so topRoute() gives what is uncovered.
    appRouteObserver().didPop(popped.route, topRoute());
    emit pagePopped();
}

void MyApp::dialogOpened()
{
    const ObservedRoute dialog = ObservedRoute::dialog();
    // Logged before the dialog joins the list, or it would be named as its own previous route.
    appRouteObserver().didPush(dialog, topRoute());
    m_dialogs.append(dialog);
}

void MyApp::dialogClosed()
{
    // A close without an open dialog is ignored, as takeLast() needs a list that is not empty.
    if (m_dialogs.isEmpty())
        return;
    // Taken off first, so the log names what lay under it: the next dialog, or else the top shown
    // page.
    const ObservedRoute dialog = m_dialogs.takeLast();
    appRouteObserver().didPop(dialog, topRoute());
}
