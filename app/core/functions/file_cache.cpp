/*
 * Trims one folder, without its subfolders, by deleting files from the oldest on until both limits
 * hold or only the kept file is left.
 */
#include "core/functions/file_cache.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <tuple>

namespace file_cache {

void prune(const QString& directory, Bound bound, const QString& keep)
{
    QFileInfoList files = QDir(directory).entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    qint64 bytes = 0;
    for (const QFileInfo& f : files)
        bytes += f.size();
    const auto within = [&] { return files.size() <= bound.maxFiles && (bound.maxBytes < 0 || bytes <= bound.maxBytes); };
    if (within())
        return;
    const QString kept = QFileInfo(keep).absoluteFilePath();
    const auto key = [&kept](const QFileInfo& f) {
        // False sorts before true, so the kept file comes last whatever its age, and the loop
        // stops on reaching it. With a limit of 3 and 5 files, the two oldest others go.
        return std::tuple(f.absoluteFilePath() == kept, f.lastModified(), f.fileName());
    };
    std::sort(files.begin(), files.end(), [&key](const QFileInfo& a, const QFileInfo& b) { return key(a) < key(b); });
    while (!files.isEmpty() && !within() && files.first().absoluteFilePath() != kept) {
        const QFileInfo oldest = files.takeFirst();
        QFile::remove(oldest.absoluteFilePath());
        bytes -= oldest.size();
    }
}

} // namespace file_cache
