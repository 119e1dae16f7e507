/*
 * Keeps one temporary folder per purpose in a static table and hands out its path. Callers receive
 * just the text; the table owns the folder object, whose destruction deletes the directory.
 */
#include "core/functions/private_folder.h"

#include <QtCore/QDir>
#include <QtCore/QHash>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace private_folder {

Result<QString> forRun(const QString& purpose)
{
    // Destroyed, and so removed, when the program ends.
    static QHash<QString, std::shared_ptr<QTemporaryDir>> folders;
    // A new purpose gets an empty entry here, which the assignment below fills through the
    // reference.
    std::shared_ptr<QTemporaryDir>& folder = folders[purpose];
    // A folder that could not be made is tried again on the next call.
    if (!folder || !folder->isValid())
        folder = std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/morvex-") + purpose
                                                 + QStringLiteral("-XXXXXX"));
    if (!folder->isValid())
        return Result<QString>::failure(QStringLiteral("no private folder for ") + purpose + QStringLiteral(": ")
                                        + folder->errorString());
    return Result<QString>::success(folder->path());
}

} // namespace private_folder
