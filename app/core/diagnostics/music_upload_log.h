#pragma once
// Front for the music upload and music player diagnostics, the main events the diagnostics log
// lets through. Every submitting call activates the log first; all but event() flush at once.

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>

class MusicUploadLog {
public:
    // "[music-upload] " + stage under tag "music-upload"; flushes at once when flushNow is set.
    static void event(const QString& stage, const QVariantMap& data = {}, bool flushNow = false);
    static void warn(const QString& stage, const QVariantMap& data = {});
    static void error(const QString& stage, const QVariantMap& data = {}, const QString& error = {},
                      const QString& stackTrace = {});
    // "[music-player] " + stage under tag "music-player".
    static void playerError(const QString& stage, const QVariantMap& data = {}, const QString& error = {},
                            const QString& stackTrace = {});

    // {"fileName", "extension", "exists", "sizeBytes" (only for an existing file)}.
    static QVariantMap fileInfo(const QString& localFile);

    // The snapshot's map; an empty one for an empty result, {"snapshotError": text} when it throws.
    static QVariantMap safeSnapshot(const std::function<QVariantMap()>& snapshot);
};
