/*
 * Resolves asset paths against one process-wide data folder, which every lookup reads afresh.
 */
#include "core/widgets/assets.h"

#include <QtCore/QDir>
#include <QtQml/QJSEngine>

namespace {
QString& storedDataDir()
{
    static QString dir;
    return dir;
}
} // namespace

void Assets::setDataDir(const QString& dataDir) { storedDataDir() = dataDir; }

QString Assets::dataDir()
{
    if (!storedDataDir().isEmpty())
        return storedDataDir();
    const QString fromEnvironment = qEnvironmentVariable("MORVEX_DATA_DIR");
    return fromEnvironment.isEmpty() ? QDir::currentPath() : fromEnvironment;
}

QString Assets::filePath(const QString& assetPath)
{
    // cleanPath first folds inner steps, so "assets/../x" becomes "x" and only a leading ".." can
    // remain. Slashes go before that test, or "/../x" would slip past it.
    QString relative = QDir::cleanPath(assetPath.trimmed());
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    if (relative.isEmpty() || relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")))
        return {};
    return QDir(dataDir()).filePath(relative);
}

QUrl Assets::url(const QString& assetPath)
{
    const QString file = filePath(assetPath);
    return file.isEmpty() ? QUrl() : QUrl::fromLocalFile(file);
}

Assets* Assets::create(QQmlEngine*, QJSEngine*)
{
    static auto* assets = new Assets;
    // The object is shared and static, so a QML engine must not delete it.
    QJSEngine::setObjectOwnership(assets, QJSEngine::CppOwnership);
    return assets;
}
