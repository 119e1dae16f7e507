#include "core/widgets/dialog_registry.h"

#include "core/functions/console.h"
#include "core/services/custom_alert.h"

#include <QtQml/QJSEngine>

DialogRegistry::DialogRegistry()
{
    registerDialog(CustomAlert::kDialogName, QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Services/CustomAlertDialog.qml")));
}

DialogRegistry& DialogRegistry::instance()
{
    static auto* registry = new DialogRegistry;
    return *registry;
}

DialogRegistry* DialogRegistry::create(QQmlEngine*, QJSEngine*)
{
    DialogRegistry* registry = &instance();
    QJSEngine::setObjectOwnership(registry, QJSEngine::CppOwnership);
    return registry;
}

void DialogRegistry::registerDialog(const QString& name, const QUrl& view) { m_views.insert(name, view); }

void DialogRegistry::reportMissing(const QString& name, const QString& error) const
{
    consolePrint(QStringLiteral("The dialog \"") + name + QStringLiteral("\" cannot be shown: ") +
                 (m_views.contains(name) ? error.trimmed() : QStringLiteral("it has no view")));
}
