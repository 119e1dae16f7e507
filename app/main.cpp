// The application's start function: everything from the system settings to the first screen.

#include "app_export.h"

#include "core/constants/system_settings.h"
#include "core/functions/console.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Morvex_RootPlugin)

namespace {
QString g_dataDir;
}

// Where assets/ lives; tests and the host set it before anything reads an asset.
QString morvexDataDir() { return g_dataDir; }

extern "C" int morvex_app_start(const char* dataDir, int argc, const char* const* argv)
{
    if (!qApp) {
        consolePrint(QStringLiteral("morvex_app_start: no application object"));
        return 1;
    }
    g_dataDir = QDir(QString::fromUtf8(dataDir)).absolutePath();

    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromUtf8(argv[i]));
    SystemSettings::setInstance(SystemSettings::load(args));

    auto* engine = new QQmlApplicationEngine(qApp);
    engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Root/Main.qml")));
    if (engine->rootObjects().isEmpty()) {
        consolePrint(QStringLiteral("The first view could not be created"));
        return 1;
    }
    return 0;
}
