#pragma once
// The one global navigation service: controllers open routes, dialogs and toasts through it without
// a view; the QML shell follows its signals (StackView, dialog host, snack bar).

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

class NavigationService : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Nav)
    QML_SINGLETON
public:
    static NavigationService& instance();
    static NavigationService* create(QQmlEngine*, QJSEngine*);

    // Pushes a named route with its arguments.
    Q_INVOKABLE void push(const QString& route, const QVariantMap& arguments = {});
    // Replaces every route with the named one (a forced exit goes back to the start page this way).
    Q_INVOKABLE void resetTo(const QString& route, const QVariantMap& arguments = {});
    Q_INVOKABLE void pop();
    static constexpr int kToastDurationMs = 3000;

    // A snack bar on the current page; background is a colour text ("#rrggbb"), empty for the
    // shell's own.
    Q_INVOKABLE void showToast(const QString& text, int durationMs = kToastDurationMs,
                               const QString& background = QString());
    // A one-button alert.
    Q_INVOKABLE void showAlert(const QString& title, const QString& text, const QString& button);
    // A named dialog with its arguments; the dialog host picks the view.
    Q_INVOKABLE void showDialog(const QString& name, const QVariantMap& arguments = {});
    Q_INVOKABLE void closeDialogs();

    QString currentRoute() const { return m_routes.isEmpty() ? QString() : m_routes.last(); }
    QStringList routes() const { return m_routes; }

signals:
    void routePushed(const QString& route, const QVariantMap& arguments);
    void routesReset(const QString& route, const QVariantMap& arguments);
    void routePopped();
    void toastRequested(const QString& text, int durationMs, const QString& background);
    void alertRequested(const QString& title, const QString& text, const QString& button);
    void dialogRequested(const QString& name, const QVariantMap& arguments);
    void dialogsClosed();

private:
    NavigationService() = default;
    QStringList m_routes;
};
