#include "socket_io_options.h"

#include <algorithm>
#include <cmath>

QByteArray encodeUriComponent(const QString& text)
{
    // toPercentEncoding keeps A-Z a-z 0-9 - . _ ~ by itself.
    return QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()"));
}

QUrl socketIoUrl(const QUrl& base, const SocketIoOptions& options)
{
    QUrl url;
    url.setScheme(base.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setHost(base.host());
    url.setPort(base.port());

    QString path = options.path;
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    if (!path.endsWith(QLatin1Char('/')))
        path.append(QLatin1Char('/'));
    url.setPath(path);

    QByteArray query = QByteArrayLiteral("EIO=4&transport=websocket");
    for (const auto& [key, value] : options.query) {
        query += '&' + encodeUriComponent(key) + '=';
        query += value ? encodeUriComponent(*value) : QByteArrayLiteral("null");
    }
    // Already encoded; StrictMode keeps every escape exactly as written.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

int socketIoReconnectDelayMs(const SocketIoOptions& options, int attempt, double random)
{
    const double maxMs = std::max(0, options.reconnectionDelayMaxMs);
    // Past ~30 doublings the cap has long been reached; stop before the power overflows.
    double ms = options.reconnectionDelayMs * std::pow(2.0, std::clamp(attempt, 0, 60));
    if (options.randomizationFactor > 0) {
        const double deviation = std::floor(random * options.randomizationFactor * ms);
        // The same draw picks the direction, so one random number decides the whole wait.
        const bool down = (static_cast<long long>(std::floor(random * 10)) & 1) == 0;
        ms = down ? ms - deviation : ms + deviation;
    }
    return static_cast<int>(std::min(ms, maxMs));
}
