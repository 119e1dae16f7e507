#pragma once
// Where the backend lives. The host carries its scheme (http for a local backend, https for a real
// one); the ports are the service's own and may be overridden for tests running several backends.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

class SystemSettings {
public:
    static constexpr int kDefaultRestPort = 9600;
    static constexpr int kDefaultMediaPort = 4443;
    static constexpr int kDefaultLogPort = 9710;

    // Reads, in order: the command line (--backend-host URL), the environment
    // (MORVEX_BACKEND_HOST), the user's preference file (key "backendHost"), else http://127.0.0.1.
    // Ports: MORVEX_REST_PORT, MORVEX_MEDIA_PORT, MORVEX_LOG_PORT.
    static SystemSettings load(const QStringList& arguments);

    // The process-wide settings, set once at start.
    static const SystemSettings& instance();
    static void setInstance(const SystemSettings& settings);

    // Parses "host", "http://host" or "https://host[:port]" into a scheme and host; false when the
    // text is not a usable http(s) address.
    bool setBackendHost(const QString& text);

    QString scheme() const { return m_scheme; }
    QString host() const { return m_host; }
    bool secure() const { return m_scheme == QLatin1String("https"); }
    int restPort() const { return m_restPort; }
    int mediaPort() const { return m_mediaPort; }
    int logPort() const { return m_logPort; }
    void setRestPort(int port) { m_restPort = port; }
    void setMediaPort(int port) { m_mediaPort = port; }
    void setLogPort(int port) { m_logPort = port; }

    // "http://127.0.0.1:9600"
    QUrl restBase() const;
    QUrl logBase() const;
    // The media signalling address: ws(s)://host:mediaPort
    QUrl mediaBase() const;

private:
    QString m_scheme = QStringLiteral("http");
    QString m_host = QStringLiteral("127.0.0.1");
    int m_restPort = kDefaultRestPort;
    int m_mediaPort = kDefaultMediaPort;
    int m_logPort = kDefaultLogPort;
};
