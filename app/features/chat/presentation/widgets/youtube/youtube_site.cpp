/*
 * Settles the video site's home address from the settings and derives a bare domain from it,
 * against which addresses are then tested. Navigation and sharing are judged on the parsed host
 * and path, while containsWatchPage searches plain text. An address is shareable exactly when
 * videoId can extract an id from it, so those two answers can't drift apart.
 */
#include "features/chat/presentation/widgets/youtube/youtube_site.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QUrlQuery>

namespace {

// The public site itself, for an install where nothing else is set.
const char kDefaultHome[] = "https://www.youtube.com/";

bool isVideoId(const QString& id)
{
    // The anchors and the plus sign refuse an empty id and one with any other character: "a_b-1"
    // passes, "a/b" does not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return pattern.match(id).hasMatch();
}

} // namespace

YoutubeSite::YoutubeSite(QString domain, QUrl home)
    : m_domain(std::move(domain).toLower())
    , m_home(std::move(home))
{
}

std::optional<YoutubeSite> YoutubeSite::fromSettings(const QStringList& arguments)
{
    QString home;
    const qsizetype at = arguments.indexOf(QStringLiteral("--video-site-home"));
    // When the option is the last argument it has no value, and the next source is tried.
    if (at >= 0 && at + 1 < arguments.size())
        home = arguments.at(at + 1);
    if (home.isEmpty())
        home = qEnvironmentVariable("MORVEX_VIDEO_SITE_HOME");
    if (home.isEmpty())
        home = QSettings().value(QStringLiteral("videoSite/home")).toString();
    if (home.isEmpty())
        home = QString::fromLatin1(kDefaultHome);
    const QUrl url(home);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return std::nullopt;
    QString domain = url.host().toLower();
    if (domain.startsWith(QLatin1String("www.")))
        domain = domain.mid(4);
    return YoutubeSite(domain, url);
}

bool YoutubeSite::allowsNavigation(const QUrl& url) const
{
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return false;
    const QString host = url.host().toLower();
    // The dot before the domain matters: "m.example.org" passes while "notexample.org" is refused.
    // An empty domain is ruled out first, as it would equal an empty host.
    return !m_domain.isEmpty() && (host == m_domain || host.endsWith(QLatin1Char('.') + m_domain));
}

bool YoutubeSite::isHome(const QString& urlText) const
{
    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString host = url.host().toLower();
    return (host == wwwHost() || host == m_domain) && (url.path().isEmpty() || url.path() == QLatin1String("/"));
}

bool YoutubeSite::containsWatchPage(const QString& urlText) const
{
    // The domain is escaped so that its dots match just dots. "v" must directly follow the
    // question mark here, which videoId does not require.
    const QRegularExpression pattern(QStringLiteral("(www\\.|m\\.)?") + QRegularExpression::escape(m_domain)
                                     + QStringLiteral("(:[0-9]+)?/watch\\?v=[A-Za-z0-9_-]+"));
    return pattern.match(urlText).hasMatch();
}

std::optional<QString> YoutubeSite::videoId(const QString& urlText) const
{
    // Strict mode makes malformed text invalid instead of having it repaired into an address that
    // might pass.
    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid() || !allowsNavigation(url) || url.path() != QLatin1String("/watch"))
        return std::nullopt;
    // The position of "v" doesn't matter: "/watch?t=5&v=abc" gives "abc".
    const QString id = QUrlQuery(url).queryItemValue(QStringLiteral("v"));
    if (!isVideoId(id))
        return std::nullopt;
    return id;
}

bool YoutubeSite::isShareableWatchUrl(const QString& urlText) const
{
    return videoId(urlText).has_value();
}

QUrl YoutubeSite::embedUrl(const QString& videoId, bool autoplay) const
{
    QUrl url = m_home;
    url.setPath(QStringLiteral("/embed/") + videoId);
    url.setQuery(autoplay ? QStringLiteral("autoplay=1") : QString());
    url.setFragment(QString());
    return url;
}
