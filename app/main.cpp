// The application's start function: everything from the system settings to the first screen.

#include "app_export.h"

#include "core/constants/system_settings.h"
#include "core/di/init_dependencies.h"
#include "core/di/service_locator.h"
#include "core/diagnostics/server_log.h"
#include "core/functions/console.h"
#include "core/localization/localization.h"
#include "core/services/user_moderation_service.h"
#include "features/root/main_bloc.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Morvex_RootPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_NavigationPlugin)

namespace {

QString g_dataDir;

void showFirstWindow()
{
    auto* engine = new QQmlApplicationEngine(qApp);
    auto& sl = appServiceLocator();
    engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Root/Main.qml")));
    if (engine->rootObjects().isEmpty()) {
        consolePrint(QStringLiteral("The first view could not be created"));
        QCoreApplication::exit(1);
        return;
    }
    try {
        sl.get<MainBloc>()->add(CreateUniqueID{});
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("MainBloc is not available: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace

// Where assets/ lives.
QString morvexDataDir() { return g_dataDir; }

extern "C" int morvex_app_start(const char* dataDir, int argc, const char* const* argv)
{
    if (!qApp) {
        consolePrint(QStringLiteral("morvex_app_start: no application object"));
        return 1;
    }
    ServerLog::installConsoleRedaction();
    g_dataDir = QDir(QString::fromUtf8(dataDir)).absolutePath();

    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromUtf8(argv[i]));
    SystemSettings::setInstance(SystemSettings::load(args));
    ServerLog::initialize();

    initDependencies(g_dataDir).then(qApp, [](const VoidResult& result) {
        if (result.isFailure())
            consolePrint(QStringLiteral("initDependencies() crashed: ") + result.error());
        // The stored block and hide lists are in force before the first screen.
        if (!UserModerationService::instance().init())
            consolePrint(QStringLiteral("Error initializing UserModerationService: the stored lists could not be read"));
        showFirstWindow();
    });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { releaseDependencies(); });
    return 0;
}
