#include "features/home/presentation/view_models/lobby_links.h"

#include "core/constants/constants.h"
#include "core/functions/console.h"
#include "core/navigation/navigation_service.h"

#include <QtGui/QDesktopServices>

namespace lobby {

namespace {

constexpr int kWhatsappToastMs = 4000;

} // namespace

bool isOpenableLink(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

bool openLink(const QUrl& url)
{
    if (!isOpenableLink(url)) {
        consolePrint(QStringLiteral("refused to open a link of scheme \"") + url.scheme() + QLatin1Char('"'));
        return false;
    }
    return QDesktopServices::openUrl(url);
}

void openWhatsapp(const QString& number)
{
    const QUrl url = Constants::whatsappUrl(number);
    if (!url.isValid()) {
        NavigationService::instance().showToast(QStringLiteral("Failed to open WhatsApp"), kWhatsappToastMs);
        return;
    }
    if (!openLink(url))
        NavigationService::instance().showToast(QStringLiteral("WhatsApp not installed"), kWhatsappToastMs);
}

} // namespace lobby
