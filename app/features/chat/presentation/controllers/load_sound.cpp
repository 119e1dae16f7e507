#include "features/chat/presentation/controllers/load_sound.h"

#include "core/functions/private_folder.h"
#include "core/widgets/assets.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

namespace {

Result<QString> copySound(const QString& fileName)
{
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) ||
        fileName == QLatin1String("..")) {
        return Result<QString>::failure(QStringLiteral("not a sound file name: ") + fileName);
    }
    // One file per sound in the run's private folder, written once.
    const Result<QString> folder = private_folder::forRun(QStringLiteral("sounds"));
    if (folder.isFailure())
        return Result<QString>::failure(folder.error());
    const QString path = QDir(folder.value()).filePath(fileName);
    if (QFileInfo::exists(path))
        return Result<QString>::success(path);

    QFile asset(Assets::filePath(QStringLiteral("assets/sounds/") + fileName));
    if (!asset.open(QIODevice::ReadOnly))
        return Result<QString>::failure(asset.fileName() + QStringLiteral(": ") + asset.errorString());
    const QByteArray bytes = asset.readAll();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return Result<QString>::failure(path + QStringLiteral(": ") + out.errorString());
    return Result<QString>::success(path);
}

} // namespace

QFuture<Result<QString>> loadSound(const QString& fileName)
{
    return QtFuture::makeReadyFuture(copySound(fileName));
}
