#include "features/home/presentation/view_models/lobby_images.h"

#include "core/widgets/assets.h"

#include <QtCore/QFileInfo>
#include <QtCore/QUrl>

namespace lobby {

QString remoteImage(const std::optional<QString>& address)
{
    if (!address)
        return {};
    const QString trimmed = address->trimmed();
    const QUrl url(trimmed, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return trimmed;
}

QString localAsset(const std::optional<QString>& assetPath)
{
    if (!assetPath)
        return {};
    const QString file = Assets::filePath(*assetPath);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return {};
    return QUrl::fromLocalFile(file).toString();
}

} // namespace lobby
