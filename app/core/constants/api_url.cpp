#include "core/constants/api_url.h"

#include "core/constants/system_settings.h"
#include "core/functions/url_join.h"

#include <QtCore/QRegularExpression>

namespace {

// "scheme:" at the start of a text (RFC 3986 scheme characters).
QString schemeOf(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]*):"));
    const auto m = scheme.match(text);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

// What the lenient readers make of a JSON number or boolean in an address field: no media path of
// the service looks like that, and fetching it would ask the REST base for "/12345" or "/false".
bool isNumberOrFlagText(const QString& text)
{
    static const QRegularExpression numberOrFlag(
        QStringLiteral("^(?:[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?|true|false)$"));
    return numberOrFlag.match(text).hasMatch();
}

} // namespace

QString ApiUrl::restBase()
{
    QString base = SystemSettings::instance().restBase().toString();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QUrl ApiUrl::endpoint(const QString& path, const QStringList& segments)
{
    return urlJoin(SystemSettings::instance().restBase(), path, segments);
}

QString ApiUrl::mediaUrl(const QString& path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty() || isNumberOrFlagText(trimmed))
        return {};
    const QString lower = trimmed.toLower();
    for (const char* prefix : {"http://", "https://", "file://", "data:", "blob:"}) {
        if (lower.startsWith(QLatin1String(prefix)))
            return trimmed;
    }
    QString rest = trimmed;
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    const QUrl joined = urlJoin(SystemSettings::instance().restBase(), rest);
    if (joined.isValid())
        return joined.toString();
    // Paths with characters that a strict parse refuses (spaces in file names) are still
    // addresses under the REST base; let the tolerant parser encode them.
    return QUrl(restBase() + QLatin1Char('/') + rest, QUrl::TolerantMode).toString();
}

bool ApiUrl::isSafeRemoteMedia(const QString& path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty() || isNumberOrFlagText(trimmed))
        return false;
    const QString scheme = schemeOf(trimmed);
    if (scheme.isEmpty())
        return true; // relative: resolved under the REST base
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    const QUrl url(trimmed, QUrl::TolerantMode);
    return url.isValid() && !url.host().isEmpty();
}

QString ApiUrl::remoteMediaUrl(const QString& path)
{
    return isSafeRemoteMedia(path) ? mediaUrl(path) : QString();
}
