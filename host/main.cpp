// The host program: makes the application object, registers the platform services, loads the
// application library from the data folder beside the executable, starts it with the entry
// arguments and runs the event loop until the top-level window closes.

#include "host_start.h"
#include "plugin_registrant.h"
#include "window_kit.h"

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>

#include <cstdio>

// The window kit's table, looked up by name in the running program by the application.
extern "C" __attribute__((visibility("default"))) const MorvexWindowKitApi* morvex_window_kit_api()
{
    return host::WindowKit::api();
}

int main(int argc, char* argv[])
{
    if (const std::optional<int> probe = host::answerRendererProbe(argc, argv))
        return *probe;
    host::prepareProcess();
    host::RendererStart renderer(host::ownRendererProbe(), host::rendererCacheFile());
    QGuiApplication app(argc, argv);
    host::nameApplication();
    renderer.afterApplication();

    const QString dataDir = host::dataDir(QCoreApplication::applicationDirPath());
    QGuiApplication::setWindowIcon(QIcon(QDir(dataDir).filePath(QStringLiteral("assets/images/launcher/main_logo.svg"))));

    HostPluginRegistry plugins;
    registerPlugins(plugins);

    QString error;
    const host::StartFn start = host::loadApplication(dataDir, &error);
    if (!start) {
        std::fprintf(stderr, "Cannot start the application: %s\n", qPrintable(error));
        return 1;
    }

    // QGuiApplication has taken its own options out of argv.
    const std::vector<std::string> arguments = host::entryArguments(argc, argv);
    std::vector<const char*> pointers;
    for (const auto& a : arguments)
        pointers.push_back(a.c_str());
    const std::string data = dataDir.toStdString();
    if (start(data.c_str(), int(pointers.size()), pointers.data()) != 0)
        return 1;
    return QGuiApplication::exec();
}
