// The host program: makes the application object, loads the application library from the data
// folder beside the executable, starts it and runs the event loop.

#include <QtCore/QDir>
#include <QtCore/QLibrary>
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <string>
#include <vector>

namespace {
using StartFn = int (*)(const char*, int, const char* const*);
}

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Morvex"));
    QGuiApplication::setApplicationName(QStringLiteral("Morvex"));

    const QString dataDir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    QLibrary library(QDir(dataDir).filePath(QStringLiteral("morvex_app")));
    if (!library.load()) {
        std::fprintf(stderr, "Cannot load the application library: %s\n", qPrintable(library.errorString()));
        return 1;
    }
    auto start = reinterpret_cast<StartFn>(library.resolve("morvex_app_start"));
    if (!start) {
        std::fprintf(stderr, "The application library has no start function\n");
        return 1;
    }

    // The arguments without the program name, as UTF-8.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    std::vector<std::string> storage;
    for (const QString& a : arguments)
        storage.push_back(a.toStdString());
    std::vector<const char*> pointers;
    for (const auto& s : storage)
        pointers.push_back(s.c_str());

    const std::string data = dataDir.toStdString();
    if (start(data.c_str(), int(pointers.size()), pointers.data()) != 0)
        return 1;
    const int rc = QGuiApplication::exec();
    return rc;
}
