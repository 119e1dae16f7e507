// A stand-in application library for the host's tests: prints what it was started with, whether
// it found the host's window kit, and ends the program with code 7.

#include "window_kit_api.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTimer>

#include <dlfcn.h>

#include <cstdio>

extern "C" __attribute__((visibility("default"))) int morvex_app_start(const char* dataDir, int argc, const char* const* argv)
{
    std::printf("data=%s\n", dataDir);
    std::printf("argc=%d\n", argc);
    for (int i = 0; i < argc; ++i)
        std::printf("arg=[%s]\n", argv[i]);
    auto api = reinterpret_cast<MorvexWindowKitApiFn>(dlsym(RTLD_DEFAULT, "morvex_window_kit_api"));
    const MorvexWindowKitApi* table = api ? api() : nullptr;
    std::printf("kit=%d same=%d\n", table ? table->isLoaded() : -1, api && api() == table ? 1 : 0);
    // The renderer the host chose for the windows, and whether an OpenGL driver is in the process.
    QFile maps(QStringLiteral("/proc/self/maps"));
    const QByteArray mapped = maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    std::printf("quick=[%s] xcbgl=[%s] gldriver=%d\n", qgetenv("QT_QUICK_BACKEND").constData(),
                qgetenv("QT_XCB_GL_INTEGRATION").constData(), mapped.contains("_dri.so") || mapped.contains("libLLVM") ? 1 : 0);
    std::fflush(stdout);
    QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
    return 0;
}
