#include "host_start.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QLibrary>
#include <QtGui/QGuiApplication>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace host {

std::vector<std::string> entryArguments(int argc, const char* const* argv)
{
    std::vector<std::string> out;
    for (int i = 1; i < argc && argv; ++i) {
        const char* arg = argv[i] ? argv[i] : "";
        // Invalid, overlong or surrogate sequences come back changed from a round trip.
        const QByteArray bytes(arg);
        out.push_back(QString::fromUtf8(bytes).toUtf8() == bytes ? bytes.toStdString() : std::string());
    }
    return out;
}

QString dataDir(const QString& executableDir)
{
    return QDir(QDir(executableDir).absolutePath()).filePath(QStringLiteral("data"));
}

QString applicationLibraryPath(const QString& dataDir)
{
    return QDir(QDir(dataDir).absolutePath()).filePath(QStringLiteral("libmorvex_app.so"));
}

StartFn loadApplication(const QString& dataDir, QString* error)
{
    // Stays loaded for the rest of the process: the application's code runs until exit.
    auto* library = new QLibrary(applicationLibraryPath(dataDir));
    if (!library->load()) {
        if (error)
            *error = library->errorString();
        delete library;
        return nullptr;
    }
    auto start = reinterpret_cast<StartFn>(library->resolve("morvex_app_start"));
    if (!start && error)
        *error = QStringLiteral("the application library has no start function");
    return start;
}

void prepareProcess()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
    // A fixed threshold: blocks of 4 MiB and more are mapped on their own and given back when
    // freed. The library's moving threshold grows with each large block freed, after which such
    // blocks come from the heaps and stay resident.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
#endif
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool isSoftwareRasterizer(const QByteArray& glRenderer)
{
    const QByteArray name = glRenderer.toLower();
    for (const char* marker : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader", "basic render driver"})
        if (name.contains(marker))
            return true;
    return false;
}

QByteArray chooseRenderer()
{
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        return {};
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return {};
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface))
        return {};
    const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray renderer = text ? QByteArray(text) : QByteArray();
    context.doneCurrent();
    // Read by Qt Quick when it makes its first window, and by the browser engine's set-up.
    if (isSoftwareRasterizer(renderer))
        qputenv("QT_QUICK_BACKEND", "software");
    return renderer;
}

void nameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvex"));
    QCoreApplication::setApplicationName(QStringLiteral("Morvex"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kVersion));
}

} // namespace host
