#pragma once
// The root of the user interface. It holds the entry arguments, asks MainBloc for the device
// identifier, watches the application's lifecycle and keeps the page stack of the main window in
// step with the navigation service: each named route becomes a page that the shell's StackView
// shows (signals pagePushed / pagesReset / pagePopped), and every step goes to the route log.
// With "multi_window" arguments naming an available page it shows only that page, without the
// title bar.

#include "features/root/app_route_observer.h"
#include "features/root/secondary_window.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

class MyApp : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MyApp)
    QML_SINGLETON
    Q_PROPERTY(QStringList arguments READ arguments CONSTANT)
    // True while the window shows one secondary page without the frame.
    Q_PROPERTY(bool secondaryWindow READ secondaryWindow CONSTANT)
    Q_PROPERTY(QString windowId READ windowId CONSTANT)
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY routesChanged)
    Q_PROPERTY(int depth READ depth NOTIFY routesChanged)

public:
    static inline const QString kInitialRoute = QStringLiteral("/");

    explicit MyApp(QStringList arguments, QObject* parent = nullptr);
    ~MyApp() override;

    // The instance the views see as the singleton MyApp (set by the start-up).
    static MyApp* instance();
    static void setInstance(MyApp* app);
    static MyApp* create(QQmlEngine*, QJSEngine*);

    // The page of a named route and the properties it starts with; nothing for an unknown route.
    struct RoutePage {
        QUrl view;
        QVariantMap properties;
    };
    static std::optional<RoutePage> pageForRoute(const QString& route);
    // The QML file of each page by its class name ("MySplashScreen", "HomePage",
    // "TermsAgreementPage", "SettingPage", "RoomSettingPage", "UserProfile"). A page whose feature
    // lives elsewhere is moved with setPageView.
    static QUrl pageView(const QString& page);
    static void setPageView(const QString& page, const QUrl& view);
    // Whether the page's file is part of the program (pages of later features may not be yet).
    static bool isAvailable(const QUrl& view);

    QStringList arguments() const { return m_arguments; }
    bool secondaryWindow() const { return m_secondary.has_value(); }
    QString windowId() const { return m_secondary ? m_secondary->windowId : QString(); }
    QString currentRoute() const;
    int depth() const { return int(m_stack.size()); }
    const std::optional<SecondaryPage>& secondaryPage() const { return m_secondary; }

    // Sends CreateUniqueID to MainBloc and starts watching the lifecycle.
    void initState();
    // Opens the first page: the secondary page, or the initial route "/".
    Q_INVOKABLE void start();
    // Stops watching the lifecycle.
    void dispose();
    // Reports the application going to the background.
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    // The dialog host reports its dialogs, which are routes of the log too.
    Q_INVOKABLE void dialogOpened();
    Q_INVOKABLE void dialogClosed();

signals:
    void pagePushed(const QUrl& view, const QVariantMap& properties);
    void pagesReset(const QUrl& view, const QVariantMap& properties);
    void pagePopped();
    void routesChanged();

private:
    struct Entry {
        ObservedRoute route;
        bool shown = false; // false: the route has no page yet and the window stayed put
    };

    void onRoutePushed(const QString& route, const QVariantMap& arguments);
    void onRoutesReset(const QString& route, const QVariantMap& arguments);
    void onRoutePopped();
    std::optional<ObservedRoute> topRoute() const;
    std::optional<RoutePage> resolve(const QString& route, const QVariantMap& arguments) const;

    QStringList m_arguments;
    std::optional<SecondaryPage> m_secondary;
    QList<Entry> m_stack;
    QList<ObservedRoute> m_dialogs;
    QList<QMetaObject::Connection> m_lifecycle;
    bool m_started = false;
};
