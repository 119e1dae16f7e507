/*
 * Builds request URLs from a base, a path and optional outside segments. The segment overload
 * encodes and appends each one, then passes the finished path to the two-argument overload, which
 * splits off the query and settles the slashes.
 */
#include "core/functions/url_join.h"

QString urlSegment(const QString& raw)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(raw));
}

QUrl urlJoin(const QUrl& base, const QString& path)
{
    QString b = base.toString(QUrl::FullyEncoded);
    QString p = path;
    QString query;
    const int q = p.indexOf(QLatin1Char('?'));
    if (q >= 0) {
        query = p.mid(q + 1);
        p = p.left(q);
    }
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    QUrl url = QUrl(b + QLatin1Char('/') + p, QUrl::StrictMode);
    if (!query.isEmpty())
        url.setQuery(query, QUrl::StrictMode);
    return url;
}

QUrl urlJoin(const QUrl& base, const QString& path, const QStringList& segments)
{
    QString p = path;
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    for (const QString& s : segments) {
        if (s == QLatin1String(".") || s == QLatin1String(".."))
            return {};
        // The id "a/b?c" is added as "a%2Fb%3Fc", so the search for "?" in the other overload
        // cannot take part of it for a query.
        p += QLatin1Char('/') + urlSegment(s);
    }
    return urlJoin(base, p);
}
