/*
 * Prepares picked pictures for upload, names and stores downloaded ones, and filters the picture
 * addresses that views load. prepareUpload produces the file an upload reads, and uploadFileName
 * cuts its path down to the name sent along. saveImage asks savedImageName for a free name, which
 * judges the bytes by their content, and then makes the folder and writes. No state is kept
 * between calls.
 */
#include "features/profile/profile_image_files.h"

#include "core/constants/api_url.h"
#include "core/functions/utf16_text.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtCore/QUuid>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

namespace profile_images {

QString uploadFileName(const QString& path)
{
    // lastIndexOf gives -1 for an absent separator, so a bare name is cut at 0 and returned whole;
    // in "a/b\c.png" the later backslash wins and "c.png" remains.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

Result<QString> prepareUpload(const QString& pickedPath, const QString& tempDir)
{
    // A GIF skips re-encoding because one decoded QImage holds a single frame and the animation
    // would be lost; only its readability is checked.
    if (pickedPath.endsWith(QLatin1String(".gif")))
        return QFileInfo(pickedPath).isReadable() ? Result<QString>::success(pickedPath)
                                                  : Result<QString>::failure(QStringLiteral("the picture cannot be read"));
    QImageReader reader(pickedPath);
    // Applies the orientation stored in the file to the pixels; without it the JPEG written below
    // could come out turned.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return Result<QString>::failure(QStringLiteral("the picture cannot be read: ") + reader.errorString());
    QString base = utf16_text::whole(QFileInfo(uploadFileName(pickedPath)).completeBaseName());
    // Only ASCII stays in the name: "my cat.v2.png" has the base "my cat.v2" and becomes
    // "my_cat_v2".
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    if (base.isEmpty())
        base = QStringLiteral("picture");
    // Twelve hex digits of a fresh UUID keep two uploads of the same picture from sharing a temp
    // file.
    const QString target = QDir(tempDir).filePath(
        base + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".jpg"));
    if (!image.convertToFormat(QImage::Format_RGB32).save(target, "JPEG", 80))
        return Result<QString>::failure(QStringLiteral("the picture cannot be written to ") + target);
    return Result<QString>::success(target);
}

namespace {

// The extension of the bytes' real image format; empty when they are no image.
QString imageExtension(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty() || !reader.canRead())
        return {};
    if (format == "jpeg" || format == "jpg")
        return QStringLiteral("jpg");
    return QString::fromLatin1(format);
}

} // namespace

QString savedImageName(const QString& address, const QByteArray& bytes, const QString& folder)
{
    const QString ext = imageExtension(bytes);
    if (ext.isEmpty())
        return {};
    const QString path = QUrl(address).path();
    // Made whole first: the patterns match nothing in a text with a lone surrogate.
    QString base = utf16_text::whole(QFileInfo(uploadFileName(path)).completeBaseName());
    base.replace(QRegularExpression(QStringLiteral("[^\\p{L}\\p{N}_-]")), QStringLiteral("_"));
    // Leading underscores go too, so a name made only of replaced characters ends up empty and
    // falls back to "picture".
    base.remove(QRegularExpression(QStringLiteral("^[_.]+")));
    if (base.isEmpty())
        base = QStringLiteral("picture");
    const QDir dir(folder);
    QString name = base + QLatin1Char('.') + ext;
    // A taken "cat.jpg" leads to "cat-1.jpg", then "cat-2.jpg", until a name is free.
    for (int n = 1; dir.exists(name); ++n)
        name = base + QStringLiteral("-%1.").arg(n) + ext;
    return name;
}

Result<QString> saveImage(const QString& address, const QByteArray& bytes, const QString& folder)
{
    // Naming comes before mkpath, so bytes that are no image leave no new folder behind.
    const QString name = savedImageName(address, bytes, folder);
    if (name.isEmpty())
        return Result<QString>::failure(QStringLiteral("the download is no picture"));
    if (!QDir().mkpath(folder))
        return Result<QString>::failure(QStringLiteral("the folder cannot be made: ") + folder);
    QFile file(QDir(folder).filePath(name));
    // NewOnly: a file that appeared since the name was chosen is never overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size())
        return Result<QString>::failure(QStringLiteral("the picture cannot be written: ") + file.errorString());
    return Result<QString>::success(file.fileName());
}

QString pictureUrl(const QString& path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive))
        return trimmed;
    return ApiUrl::remoteMediaUrl(trimmed);
}

} // namespace profile_images
