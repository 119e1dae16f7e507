/*
 * Builds tagged entries for ServerLog, with the stage both in the message text and handed to
 * ServerLogger::stageData beside the caller's data. The logging calls keep no state of their own
 * here. The two map helpers log nothing themselves; they return maps that a caller can pass on as
 * data.
 */
#include "core/diagnostics/music_upload_log.h"

#include "core/diagnostics/server_log.h"

#include <QtCore/QFileInfo>

#include <exception>

namespace {
const QString kUploadTag = QStringLiteral("music-upload");
const QString kPlayerTag = QStringLiteral("music-player");

QString uploadMessage(const QString& stage) { return QStringLiteral("[music-upload] ") + stage; }
} // namespace

void MusicUploadLog::event(const QString& stage, const QVariantMap& data, bool flushNow)
{
    ServerLog::activate();
    ServerLog::event(uploadMessage(stage), kUploadTag, ServerLogger::stageData(stage, data));
    if (flushNow)
        ServerLog::flush();
}

void MusicUploadLog::warn(const QString& stage, const QVariantMap& data)
{
    ServerLog::activate();
    ServerLog::warn(uploadMessage(stage), kUploadTag, ServerLogger::stageData(stage, data));
    ServerLog::flush();
}

void MusicUploadLog::error(const QString& stage, const QVariantMap& data, const QString& error,
                           const QString& stackTrace)
{
    ServerLog::activate();
    ServerLog::error(uploadMessage(stage), error, kUploadTag, stackTrace, ServerLogger::stageData(stage, data));
    ServerLog::flush();
}

void MusicUploadLog::playerError(const QString& stage, const QVariantMap& data, const QString& error,
                                 const QString& stackTrace)
{
    ServerLog::activate();
    ServerLog::error(QStringLiteral("[music-player] ") + stage, error, kPlayerTag, stackTrace,
                     ServerLogger::stageData(stage, data));
    ServerLog::flush();
}

QVariantMap MusicUploadLog::fileInfo(const QString& localFile)
{
    // Either separator may come last: in "a/b\c.MP3" they sit at 1 and 3, so the name is "c.MP3".
    // With neither, cut is -1 and the whole text is the name.
    const qsizetype cut = qMax(localFile.lastIndexOf(u'/'), localFile.lastIndexOf(u'\\'));
    const QString fileName = localFile.mid(cut + 1);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // "c.MP3" gives "mp3"; a name without a dot, or ending in one, gives an empty extension.
    const QString extension = dot < 0 || dot == fileName.size() - 1 ? QString() : fileName.mid(dot + 1).toLower();

    QVariantMap info{{QStringLiteral("fileName"), fileName}, {QStringLiteral("extension"), extension}};
    const QFileInfo file(localFile);
    // A directory counts as not existing, so it gets no size.
    const bool exists = !localFile.isEmpty() && file.exists() && file.isFile();
    info.insert(QStringLiteral("exists"), exists);
    // The length comes from the same stat as the existence check, so it is always known here.
    if (exists)
        info.insert(QStringLiteral("sizeBytes"), file.size());
    return info;
}

QVariantMap MusicUploadLog::safeSnapshot(const std::function<QVariantMap()>& snapshot)
{
    // Calling an empty function would throw and be reported below as a snapshot error, so it is
    // answered first.
    if (!snapshot)
        return {};
    try {
        return snapshot();
    } catch (const std::exception& e) {
        return {{QStringLiteral("snapshotError"), QString::fromLocal8Bit(e.what())}};
    } catch (...) {
        // Catches exceptions not derived from std::exception too, so a failing snapshot does not
        // stop the caller from logging.
        return {{QStringLiteral("snapshotError"), QStringLiteral("unknown error")}};
    }
}
