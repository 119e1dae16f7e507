#include "host_start.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QLibrary>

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

void nameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvex"));
    QCoreApplication::setApplicationName(QStringLiteral("Morvex"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kVersion));
}

} // namespace host
