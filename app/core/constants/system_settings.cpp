/*
 * Works out where the backend lives and builds its REST, log and media addresses. load picks one
 * host text, lets setBackendHost parse it into scheme, host and perhaps REST port, then applies
 * the port variables. The result reaches the rest of the program only through setInstance; until
 * then instance gives the defaults.
 */
#include "core/constants/system_settings.h"

#include "core/functions/console.h"

#include <QtCore/QSettings>
#include <QtCore/QtGlobal>

namespace {

SystemSettings& current()
{
    static SystemSettings s;
    return s;
}

int portFromEnv(const char* name, int fallback)
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue(name, &ok);
    // An unset, non-numeric or out-of-range value, 0 and 65536 included, gives the fallback.
    return ok && port > 0 && port < 65536 ? port : fallback;
}

QUrl makeUrl(const QString& scheme, const QString& host, int port)
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPort(port);
    return url;
}

} // namespace

bool SystemSettings::setBackendHost(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Without a scheme, a text like "myhost:8080" would be parsed with "myhost" as the scheme.
    if (!t.contains(QLatin1String("://")))
        t.prepend(QLatin1String("http://"));
    const QUrl url(t, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    // Members change only after every check has passed, so a refused text leaves the earlier
    // settings whole.
    m_scheme = scheme;
    m_host = url.host();
    // port() is -1 when the address names none, which keeps the current REST port. The media and
    // log ports are not touched.
    if (url.port() > 0)
        m_restPort = url.port();
    return true;
}

SystemSettings SystemSettings::load(const QStringList& arguments)
{
    SystemSettings s;
    QString host;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        // The first match wins. The flag as the last argument has no value and is passed over.
        if (a == QLatin1String("--backend-host") && i + 1 < arguments.size()) {
            host = arguments.at(i + 1);
            break;
        }
        if (a.startsWith(QLatin1String("--backend-host="))) {
            host = a.mid(int(qstrlen("--backend-host=")));
            break;
        }
    }
    if (host.isEmpty())
        host = qEnvironmentVariable("MORVEX_BACKEND_HOST");
    if (host.isEmpty())
        host = QSettings().value(QStringLiteral("backendHost")).toString();
    // An unusable host is reported and the default stays; the next source is not tried.
    if (!host.isEmpty() && !s.setBackendHost(host))
        consolePrint(QStringLiteral("Ignoring unusable backend host setting: ") + host);

    // This must follow the host parsing: the port from the address is the fallback here, so
    // MORVEX_REST_PORT overrides it.
    s.m_restPort = portFromEnv("MORVEX_REST_PORT", s.m_restPort);
    s.m_mediaPort = portFromEnv("MORVEX_MEDIA_PORT", s.m_mediaPort);
    s.m_logPort = portFromEnv("MORVEX_LOG_PORT", s.m_logPort);
    return s;
}

const SystemSettings& SystemSettings::instance() { return current(); }

void SystemSettings::setInstance(const SystemSettings& settings) { current() = settings; }

QUrl SystemSettings::restBase() const { return makeUrl(m_scheme, m_host, m_restPort); }

QUrl SystemSettings::logBase() const { return makeUrl(m_scheme, m_host, m_logPort); }

QUrl SystemSettings::mediaBase() const
{
    return makeUrl(secure() ? QStringLiteral("wss") : QStringLiteral("ws"), m_host, m_mediaPort);
}
