#pragma once
// The views of named dialogs: the shell's dialog host looks up the name that the navigation
// service asks for and opens that QML file with the dialog's arguments as its properties. A
// feature registers its dialogs (usually in the function that shows them) with one call:
//   DialogRegistry::instance().registerDialog("countryBan", QUrl("qrc:/qt/qml/Morvex/Widgets/CountryBanDialog.qml"));

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

class DialogRegistry : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Dialogs)
    QML_SINGLETON
public:
    static DialogRegistry& instance();
    static DialogRegistry* create(QQmlEngine*, QJSEngine*);

    // A later registration under the same name replaces the earlier one.
    void registerDialog(const QString& name, const QUrl& view);
    // The view of the name, empty when none is registered.
    Q_INVOKABLE QUrl viewFor(const QString& name) const { return m_views.value(name); }
    Q_INVOKABLE bool hasView(const QString& name) const { return m_views.contains(name); }
    QStringList names() const { return m_views.keys(); }
    // The host could not open the named dialog.
    Q_INVOKABLE void reportMissing(const QString& name, const QString& error) const;

private:
    DialogRegistry();
    QHash<QString, QUrl> m_views;
};
