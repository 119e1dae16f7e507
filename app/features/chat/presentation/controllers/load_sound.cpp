#include "features/chat/presentation/controllers/load_sound.h"

#include "core/widgets/assets.h"

#include <QtCore/QDateTime>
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
    QFile asset(Assets::filePath(QStringLiteral("assets/sounds/") + fileName));
    if (!asset.open(QIODevice::ReadOnly))
        return Result<QString>::failure(asset.fileName() + QStringLiteral(": ") + asset.errorString());
    const QByteArray bytes = asset.readAll();

    // Two calls in the same millisecond must still write two files.
    qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    QString path;
    do {
        path = QDir::tempPath() + QLatin1Char('/') + QString::number(stamp++) + QLatin1Char('-') + fileName;
    } while (QFileInfo::exists(path));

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
