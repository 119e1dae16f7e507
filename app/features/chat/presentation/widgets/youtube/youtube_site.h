#pragma once
// The video site's addresses, which are settings, and the rules the picker and the players apply
// to addresses: which pages may be visited and which links are watch pages that may be shared.

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

class YoutubeSite {
public:
    // domain: the site's bare domain ("example.org"); home: its home page. Both lower-cased.
    YoutubeSite(QString domain, QUrl home);

    // From the command line ("--video-site-home URL"), else the environment
    // ("MORVEX_VIDEO_SITE_HOME"), else the preference file ("videoSite/home"), else the public
    // site's own home page; nothing when the address given is not an http(s) address with a host.
    static std::optional<YoutubeSite> fromSettings(const QStringList& arguments);

    const QString& domain() const { return m_domain; }
    const QUrl& home() const { return m_home; }
    QString wwwHost() const { return QStringLiteral("www.") + m_domain; }

    // http(s) to the site's domain or one of its subdomains, by host, never by a piece of text.
    bool allowsNavigation(const QUrl& url) const;
    // The site's "www" host or bare domain with an empty or "/" path.
    bool isHome(const QString& urlText) const;
    // An optional "www." or "m." prefix, the domain (with a port when the site has one), "/watch?v="
    // and a video id of letters, digits, "_" and "-", found anywhere in the text.
    bool containsWatchPage(const QString& urlText) const;
    // A watch page of this site that may be shared or played: an http(s) address on an allowed
    // host whose path is "/watch" with a valid "v".
    bool isShareableWatchUrl(const QString& urlText) const;
    // The video id of a shareable watch address; nothing otherwise.
    std::optional<QString> videoId(const QString& urlText) const;
    // The site's embeddable player of that video.
    QUrl embedUrl(const QString& videoId, bool autoplay) const;

private:
    QString m_domain;
    QUrl m_home;
};
